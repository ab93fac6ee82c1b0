# KOVROM.COM: the utility's core and the real-PC machine layer (src/dos),
# built by the stock g++ for 386 real mode (-m16) and linked by GNU ld into
# a flat tiny-model .COM image. Included by the top CMakeLists when KOVROM_DOS
# is ON.

find_program(KOVROM_DOS_CXX NAMES g++ REQUIRED)
find_program(KOVROM_DOS_LD NAMES ld.bfd ld REQUIRED)
find_program(KOVROM_DOS_OBJCOPY NAMES objcopy REQUIRED)
find_program(KOVROM_DOS_NM NAMES nm REQUIRED)
find_program(KOVROM_DOS_READELF NAMES readelf REQUIRED)

# Why the less obvious flags: regparm 3 is the convention the .S routines
# follow; a 4-byte stack boundary keeps g++ from aligning ESP to 16; no PIC
# (Debian defaults to PIE), no stack protector (its canary is read through
# GS), no unwind tables (.eh_frame); no CET, MMX or SSE on a 386; address 0
# is a valid real-mode address; no thread-safe statics or atexit, since
# nothing of the hosted runtime exists. -fstack-usage writes each function's
# frame size next to its object, for the image check.
set(KOVROM_DOS_CXXFLAGS
  -std=gnu++20 -m16 -march=i386 -Os -mregparm=3 -mpreferred-stack-boundary=2
  -ffreestanding -fno-pic -fno-pie -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-use-cxa-atexit -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fcf-protection=none -mno-mmx -mno-sse -mno-sse2 -fno-strict-aliasing
  -fno-delete-null-pointer-checks -ffunction-sections -fdata-sections -fno-common -fstack-usage
  -Wall -Wextra
  -I${CMAKE_SOURCE_DIR}/src)
if(KOVROM_WERROR)
  list(APPEND KOVROM_DOS_CXXFLAGS -Werror)
endif()

set(KOVROM_DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/src/dos/kovrom_com.ld)
set(KOVROM_DOS_IMAGE_CHECK ${CMAKE_SOURCE_DIR}/cmake/dos_image_check.cmake)
set(KOVROM_DOS_OBJECT_DIR ${CMAKE_BINARY_DIR}/dos-objects)
# An input section the script does not place is an error, not an orphan
# that ld would put somewhere on its own.
set(KOVROM_DOS_LDFLAGS -m elf_i386 -T ${KOVROM_DOS_LINKER_SCRIPT} --gc-sections
  --orphan-handling=error --no-warn-rwx-segments)

# kovrom_dos_compile(<out-var> <source>...): one object per source, kept
# under dos-objects/ by its path in the tree; sets <out-var> to their paths.
function(kovrom_dos_compile out_var)
  set(objects)
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    set(object ${KOVROM_DOS_OBJECT_DIR}/${relative}.o)
    get_filename_component(object_dir ${object} DIRECTORY)
    file(MAKE_DIRECTORY ${object_dir})
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${KOVROM_DOS_CXX} ${KOVROM_DOS_CXXFLAGS} -MD -MF ${object}.d -MT ${object}
              -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "DOS: compiling ${relative}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${out_var} ${objects} PARENT_SCOPE)
endfunction()

# The real-PC machine layer, start-up code and runtime routines, shared by
# KOVROM.COM and the test-only DOS helpers.
file(GLOB KOVROM_DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/dos/*.cpp ${CMAKE_SOURCE_DIR}/src/dos/*.S)
kovrom_dos_compile(KOVROM_DOS_PLATFORM_OBJECTS ${KOVROM_DOS_PLATFORM_SOURCES})
add_custom_target(kovrom_dos_platform DEPENDS ${KOVROM_DOS_PLATFORM_OBJECTS})

# The tool chain's settings, for tests that build small programs of their own.
set(KOVROM_DOS_TOOLCHAIN_FILE ${KOVROM_DOS_OBJECT_DIR}/toolchain.cmake)
file(WRITE ${KOVROM_DOS_TOOLCHAIN_FILE}
  "set(DOS_CXX \"${KOVROM_DOS_CXX}\")\n"
  "set(DOS_LD \"${KOVROM_DOS_LD}\")\n"
  "set(DOS_OBJCOPY \"${KOVROM_DOS_OBJCOPY}\")\n"
  "set(DOS_NM \"${KOVROM_DOS_NM}\")\n"
  "set(DOS_READELF \"${KOVROM_DOS_READELF}\")\n"
  "set(DOS_CXXFLAGS \"${KOVROM_DOS_CXXFLAGS}\")\n"
  "set(DOS_LDFLAGS \"${KOVROM_DOS_LDFLAGS}\")\n"
  "set(DOS_PLATFORM_OBJECTS \"${KOVROM_DOS_PLATFORM_OBJECTS}\")\n"
  "set(DOS_IMAGE_CHECK \"${KOVROM_DOS_IMAGE_CHECK}\")\n")

# kovrom_dos_program(<target> OUTPUT <file.COM> SOURCES <source>...):
# links the platform objects and the given sources into a .COM file, then
# checks the image: nothing left undefined, no section the linker script
# does not place, and the size and segment budget. Built as part of ALL.
function(kovrom_dos_program target)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES" ${ARGN})
  kovrom_dos_compile(own_objects ${ARG_SOURCES})
  get_filename_component(com_name ${ARG_OUTPUT} NAME)
  get_filename_component(com_dir ${ARG_OUTPUT} DIRECTORY)
  get_filename_component(stem ${ARG_OUTPUT} NAME_WE)
  set(elf ${KOVROM_DOS_OBJECT_DIR}/${stem}.elf)
  set(map ${KOVROM_DOS_OBJECT_DIR}/${stem}.map)
  set(object_list ${KOVROM_DOS_OBJECT_DIR}/${stem}.objects)
  string(REPLACE ";" "\n" object_lines "${KOVROM_DOS_PLATFORM_OBJECTS};${own_objects}")
  file(WRITE ${object_list} "${object_lines}\n")
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${com_dir}
    COMMAND ${KOVROM_DOS_LD} ${KOVROM_DOS_LDFLAGS} -Map=${map} -o ${elf}
            ${KOVROM_DOS_PLATFORM_OBJECTS} ${own_objects}
    COMMAND ${KOVROM_DOS_OBJCOPY} -O binary ${elf} ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DELF=${elf} -DOBJECTS=${object_list} -DCOM=${ARG_OUTPUT} -DNM=${KOVROM_DOS_NM}
            -DREADELF=${KOVROM_DOS_READELF} -P ${KOVROM_DOS_IMAGE_CHECK}
    DEPENDS ${KOVROM_DOS_PLATFORM_OBJECTS} ${own_objects} ${KOVROM_DOS_LINKER_SCRIPT}
            ${KOVROM_DOS_IMAGE_CHECK}
    COMMENT "DOS: linking ${com_name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
  add_dependencies(${target} kovrom_dos_platform)
endfunction()

# The utility itself, from the same core sources as the host build.
# Until the core defines its entry point there is no program to link.
file(GLOB_RECURSE KOVROM_DOS_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/kovrom/*.cpp)
set(KOVROM_COM ${CMAKE_BINARY_DIR}/KOVROM.COM)
set(KOVROM_DOS_HAS_ENTRY FALSE)
foreach(source IN LISTS KOVROM_DOS_CORE_SOURCES)
  file(STRINGS ${source} entry REGEX "program_main\\(\\)")
  if(entry)
    set(KOVROM_DOS_HAS_ENTRY TRUE)
  endif()
endforeach()
if(KOVROM_DOS_HAS_ENTRY)
  kovrom_dos_program(kovrom_com OUTPUT ${KOVROM_COM} SOURCES ${KOVROM_DOS_CORE_SOURCES})
else()
  message(STATUS "KOVROM.COM: the core has no program_main yet; not built")
endif()
