# The DOS image check refuses what cannot run as a tiny-model .COM program.
# Each program in image_check_cases/ is built with the DOS tool chain and the
# shared machine layer; its first line names the text the build must print.
# Only sound.cpp may build; every other case must be refused.
# cmake -DTOOLCHAIN=<dos-objects/toolchain.cmake> -DCASES=<dir> -DWORK_DIR=<dir> -P image_check_test.cmake
include(${TOOLCHAIN})

file(GLOB sources ${CASES}/*.cpp)
if(NOT sources)
  message(FATAL_ERROR "no cases in ${CASES}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures "")
foreach(source IN LISTS sources)
  get_filename_component(name ${source} NAME_WE)
  file(STRINGS ${source} first_line LIMIT_COUNT 1)
  string(REGEX REPLACE "^// expect: " "" expected "${first_line}")
  set(base ${WORK_DIR}/${name})
  string(REPLACE ";" "\n" object_lines "${DOS_PLATFORM_OBJECTS};${base}.o")
  file(WRITE ${base}.objects "${object_lines}\n")

  execute_process(COMMAND ${DOS_CXX} ${DOS_CXXFLAGS} -c ${source} -o ${base}.o
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    execute_process(COMMAND ${DOS_LD} ${DOS_LDFLAGS} -o ${base}.elf ${DOS_PLATFORM_OBJECTS} ${base}.o
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  endif()
  if(rc EQUAL 0)
    execute_process(COMMAND ${DOS_OBJCOPY} -O binary ${base}.elf ${base}.com
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  endif()
  if(rc EQUAL 0)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -DELF=${base}.elf -DOBJECTS=${base}.objects -DCOM=${base}.com
              -DNM=${DOS_NM} -DREADELF=${DOS_READELF} -P ${DOS_IMAGE_CHECK}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  endif()

  string(FIND "${out}" "${expected}" at)
  set(should_build FALSE)
  if(name STREQUAL "sound")
    set(should_build TRUE)
  endif()
  set(built FALSE)
  if(rc EQUAL 0)
    set(built TRUE)
  endif()
  if(NOT built STREQUAL should_build OR at EQUAL -1)
    string(APPEND failures "\n${name}: built ${built}, expected \"${expected}\" in:\n${out}")
  else()
    message(STATUS "${name}: \"${expected}\"")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "image check cases that went wrong:${failures}")
endif()
