# Checks a linked DOS .COM image and prints its size and segment use.
# cmake -DELF=<linked elf> -DCOM=<flat image> -DNM=<nm> -DREADELF=<readelf> -P dos_image_check.cmake
# Fails when a symbol stayed undefined (a weak one would silently become
# address 0), when the image holds a section the linker script does not
# place, or when the file or the segment exceeds its budget.
cmake_policy(SET CMP0057 NEW)

set(file_budget 40960)
set(segment_size 65536)
# The stack is 1 KiB for the whole call chain: a single frame above this
# share (a big local array, or a temporary of the run state) is refused.
set(frame_limit 256)
set(placed_sections .text .rodata .init_array .data .bss .stack)
get_filename_component(com_name ${COM} NAME)

# ld gives an unresolved weak reference the address 0 without a word, and may
# drop it from the linked symbol table, so the input objects are checked: a
# symbol referenced by one of them (strongly or weakly) must be defined by
# one of them.
file(STRINGS ${OBJECTS} objects)
execute_process(COMMAND ${NM} ${objects} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE linked RESULT_VARIABLE linked_rc)
if(NOT rc EQUAL 0 OR NOT linked_rc EQUAL 0)
  message(FATAL_ERROR "${com_name}: nm failed")
endif()
# Defined: by an object, or by the linker script (layout symbols).
string(REGEX MATCHALL "\n[0-9a-f]+ [A-Za-z] [^\n]+" defined "\n${symbols}\n${linked}")
set(defined_names)
foreach(line IN LISTS defined)
  string(REGEX REPLACE "^\n[0-9a-f]+ [A-Za-z] " "" name "${line}")
  list(APPEND defined_names "${name}")
endforeach()
string(REGEX MATCHALL "\n +[Uw] [^\n]+" referenced "\n${symbols}")
set(missing)
foreach(line IN LISTS referenced)
  string(REGEX REPLACE "^\n +[Uw] " "" name "${line}")
  if(NOT name IN_LIST defined_names AND NOT name IN_LIST missing)
    list(APPEND missing "${name}")
  endif()
endforeach()
string(REGEX MATCHALL "\n +[UuVvWw] [^\n]+" linked_undefined "\n${linked}")
if(missing OR linked_undefined)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "${com_name}: undefined symbols:\n  ${missing}${linked_undefined}")
endif()

# Every allocated section must be one the linker script places.
execute_process(COMMAND ${READELF} -S -W ${ELF} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${com_name}: readelf failed on ${ELF}")
endif()
string(REPLACE "\n" ";" section_lines "${sections}")
foreach(line IN LISTS section_lines)
  if(line MATCHES "^ *\\[ *[0-9]+\\] +([^ ]+) +[A-Z_]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +([A-Z]*)")
    set(name ${CMAKE_MATCH_1})
    set(flags ${CMAKE_MATCH_2})
    if(flags MATCHES "A" AND NOT name IN_LIST placed_sections)
      message(FATAL_ERROR "${com_name}: unexpected section ${name} in the linked program")
    endif()
  endif()
endforeach()

# Frame sizes from the .su files g++ writes next to each object.
set(largest_frame 0)
set(largest_frame_function "")
foreach(object IN LISTS objects)
  string(REGEX REPLACE "\\.o$" ".su" usage_file "${object}")
  if(NOT EXISTS ${usage_file})
    continue()
  endif()
  file(STRINGS ${usage_file} usage_lines)
  foreach(line IN LISTS usage_lines)
    if(line MATCHES "^[^\t]*:([^:\t]+)\t([0-9]+)\t")
      set(function "${CMAKE_MATCH_1}")
      set(frame ${CMAKE_MATCH_2})
      if(frame GREATER largest_frame)
        set(largest_frame ${frame})
        set(largest_frame_function "${function}")
      endif()
      if(frame GREATER frame_limit)
        message(FATAL_ERROR "${com_name}: ${function} uses a ${frame}-byte stack frame "
                            "(the 1 KiB stack allows at most ${frame_limit} per frame)")
      endif()
    endif()
  endforeach()
endforeach()

# Layout symbols from the linker script.
set(symbols "${linked}")
foreach(symbol __text_end __image_end __bss_start __bss_end __stack_top)
  if(NOT symbols MATCHES "([0-9a-f]+) [A-Za-z] ${symbol}\n")
    message(FATAL_ERROR "${com_name}: layout symbol ${symbol} missing")
  endif()
  math(EXPR ${symbol} "0x${CMAKE_MATCH_1}")
endforeach()
# The run state holds the transfer buffer; show its share of the BSS.
set(run_state_note "")
execute_process(COMMAND ${NM} -S ${ELF} OUTPUT_VARIABLE sized)
if(sized MATCHES "[0-9a-f]+ ([0-9a-f]+) [Bb] _ZN6kovrom3runE\n")
  math(EXPR run_state_size "0x${CMAKE_MATCH_1}")
  set(run_state_note " (run state ${run_state_size})")
endif()

file(SIZE ${COM} com_size)
math(EXPR code "${__text_end} - 0x100")
math(EXPR data "${__image_end} - ${__text_end}")
math(EXPR bss "${__bss_end} - ${__bss_start}")
math(EXPR stack "${__stack_top} - ${__bss_end}")
math(EXPR free "${segment_size} - ${__stack_top}")
math(EXPR top_hex "${__stack_top}" OUTPUT_FORMAT HEXADECIMAL)
string(CONCAT size_report "${com_name}: ${com_size} bytes of ${file_budget}; segment 0x0100-${top_hex} of 0x10000: "
                     "code ${code}, constants and data ${data}, BSS ${bss}${run_state_note}, "
                     "stack ${stack}, free ${free}; largest frame ${largest_frame} (${largest_frame_function})")
message(STATUS "${size_report}")
# Kept beside the program (KOVROM.COM -> KOVROM.SIZE.txt), so the figures can be
# read without relinking.
get_filename_component(com_dir ${COM} DIRECTORY)
get_filename_component(com_stem ${COM} NAME_WE)
file(WRITE ${com_dir}/${com_stem}.SIZE.txt "${size_report}\n")

if(com_size GREATER file_budget)
  message(FATAL_ERROR "${com_name}: ${com_size} bytes exceed the ${file_budget}-byte budget")
endif()
if(__stack_top GREATER segment_size)
  message(FATAL_ERROR "${com_name}: program, data and stack exceed the 64 KiB segment")
endif()
