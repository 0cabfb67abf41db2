# One static library per layer folder, globbed so that adding a file needs no
# edit here. The programs' entry files live in programs/, outside every layer.
set(TDMS_LAYERS "")
# program name, the highest layer it uses, entry file
set(TDMS_PROGRAMS
  menumaker maker  programs/menumaker_main.cpp
  menulib   cli    programs/menulib_main.cpp
  menurun   cli    programs/menurun_main.cpp)

function(tdms_layer name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  foreach(p IN LISTS TDMS_PROGRAMS)
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${p})
  endforeach()
  if(srcs)
    add_library(tdms_${name} STATIC ${srcs})
    target_include_directories(tdms_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    set(deps "")
    foreach(d IN LISTS ARGN)
      list(APPEND deps tdms_${d})
    endforeach()
    target_link_libraries(tdms_${name} PUBLIC ${deps})
  else()
    add_library(tdms_${name} INTERFACE)
    target_include_directories(tdms_${name} INTERFACE ${CMAKE_SOURCE_DIR})
    set(deps "")
    foreach(d IN LISTS ARGN)
      list(APPEND deps tdms_${d})
    endforeach()
    target_link_libraries(tdms_${name} INTERFACE ${deps})
  endif()
  set(TDMS_LAYERS ${TDMS_LAYERS} ${name} PARENT_SCOPE)
endfunction()

function(tdms_programs)
  set(rest ${TDMS_PROGRAMS})
  while(rest)
    list(POP_FRONT rest prog layer entry)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${entry})
      add_executable(${prog} ${CMAKE_SOURCE_DIR}/${entry})
      target_link_libraries(${prog} PRIVATE tdms_${layer})
      # The C++ runtime linked in, unused sections dropped: the program maps
      # and touches far fewer pages and starts without resolving libstdc++.
      if(NOT TDMS_SANITIZE AND NOT TDMS_FUZZ)
        target_link_options(${prog} PRIVATE -static -Wl,--gc-sections)
      endif()
    endif()
  endwhile()
endfunction()

# tests/<layer>/*.cpp become one GoogleTest program per layer.
function(tdms_tests)
  foreach(layer IN LISTS TDMS_LAYERS)
    file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${layer}/*.cpp)
    if(tsrcs)
      # tests/common: main() and the checks every test program runs.
      add_executable(test_${layer} ${tsrcs} ${CMAKE_SOURCE_DIR}/tests/common/test_guard.cpp)
      target_link_libraries(test_${layer} PRIVATE tdms_${layer} tdms_platform tdms_util
                            GTest::gtest GTest::gmock)
      target_include_directories(test_${layer} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_compile_definitions(test_${layer} PRIVATE
        TDMS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TDMS_BINARY_DIR="${CMAKE_BINARY_DIR}")
      set_target_properties(test_${layer} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      gtest_discover_tests(test_${layer} DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    endif()
  endforeach()
  # Includes point only downwards, by the layers declared above.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME layering.includes
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/common/check_includes.py ${CMAKE_SOURCE_DIR})
  # A program that takes the terminal and, built with the sanitizers, dies
  # of a report on a key: the terminal tests check what such a death leaves.
  add_executable(terminal_fault_probe ${CMAKE_SOURCE_DIR}/tests/common/terminal_fault_probe.cpp)
  target_link_libraries(terminal_fault_probe PRIVATE tdms_platform)
  set_target_properties(terminal_fault_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Tests that drive the built programs (tmux, shell) live in tests/system.
  file(GLOB sys CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/system/*.sh)
  foreach(s IN LISTS sys)
    get_filename_component(base ${s} NAME_WE)
    add_test(NAME system.${base} COMMAND bash ${s} ${CMAKE_BINARY_DIR}/bin)
    # A script that cannot run here (no tmux) exits 77: skipped, not passed.
    set_tests_properties(system.${base} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
  # Instructions per key and at start-up, against bench/callgrind_keys.json:
  # more than 5% above the record fails. Not in a sanitizer build (valgrind
  # and AddressSanitizer do not mix); skipped (77) without valgrind.
  if(NOT TDMS_SANITIZE)
    add_test(NAME bench.callgrind_keys
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/bench/callgrind_keys.py --check
                     ${CMAKE_BINARY_DIR}/bin --build-type ${CMAKE_BUILD_TYPE})
    set_tests_properties(bench.callgrind_keys PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
  endif()
endfunction()

# bench/*.cpp: one Google Benchmark program each.
function(tdms_benchmarks)
  file(GLOB bsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(b IN LISTS bsrcs)
    get_filename_component(base ${b} NAME_WE)
    add_executable(bench_${base} ${b})
    target_link_libraries(bench_${base} PRIVATE tdms_maker benchmark::benchmark)
    set_target_properties(bench_${base} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endfunction()

# tests/fuzz/*.cpp: one libFuzzer target each (clang only).
function(tdms_fuzzers)
  file(GLOB fsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
  foreach(f IN LISTS fsrcs)
    get_filename_component(base ${f} NAME_WE)
    add_executable(fuzz_${base} ${f})
    target_compile_options(fuzz_${base} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${base} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${base} PRIVATE tdms_maker)
    set_target_properties(fuzz_${base} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
endfunction()
