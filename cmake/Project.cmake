# Settings shared by every target of the project's own code.

if(QEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QEN_FUZZ)
  # Every object carries coverage for the fuzzer; only fuzz targets get its main.
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# qen_warnings(target): the warning set our own code builds clean under.
function(qen_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QEN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# qen_library(name SOURCES ... [LIBS ...]): a static library of one subsystem.
function(qen_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  qen_warnings(${name})
endfunction()

# qen_test(name SOURCES ... [LIBS ...] [DEPENDS target ...] [TIMEOUT s] [ENV k=v ...]
#          [NOGTEST] [TOOLKIT])
# One executable, one CTest test. Every test runs with its own HOME under
# the build tree, never the user's. LeakSanitizer checks every test but
# those marked TOOLKIT: the ones that drive Xt and Motif (in their own
# process or in a child), which keep their memory until exit.
function(qen_test name)
  cmake_parse_arguments(A "NOGTEST;TOOLKIT" "TIMEOUT" "SOURCES;LIBS;ENV;DEPENDS" ${ARGN})
  # Without tests (the fuzz build) the target still exists, so that what a
  # tests folder says about it holds, but nothing builds or runs it.
  set(exclude)
  if(NOT QEN_TESTS)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${exclude} ${A_SOURCES})
  qen_warnings(${name})
  if(A_NOGTEST)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  endif()
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  if(NOT QEN_TESTS)
    return()
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home})
  set(leaks 1)
  if(A_TOOLKIT)
    set(leaks 0)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "HOME=${home};ASAN_OPTIONS=detect_leaks=${leaks}:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;QEN_SOURCE_DIR=${PROJECT_SOURCE_DIR};QEN_BINARY_DIR=${CMAKE_BINARY_DIR};${A_ENV}")
endfunction()

# qen_fuzz(name SOURCES ... [LIBS ...]): a libFuzzer target, built by `make fuzz`;
# the target fuzz-targets builds every one of them and only what they need.
function(qen_fuzz name)
  if(NOT QEN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  qen_warnings(${name})
  if(NOT TARGET fuzz-targets)
    add_custom_target(fuzz-targets)
  endif()
  add_dependencies(fuzz-targets ${name})
endfunction()
