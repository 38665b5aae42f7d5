# Settings shared by every target of the project's own code.

include(${CMAKE_CURRENT_LIST_DIR}/EmbedText.cmake)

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

# qen_library(name [SOURCES ...] [EXCLUDE file ...] [LIBS ...]): a static
# library. A subsystem's library is its whole folder: without SOURCES it is
# built from every .cc there but the files excluded (a program's main, an
# object linked apart). A folder with an include/ folder shows its users only
# that, and keeps its other headers to itself; its own tests reach those
# through the target name_internals. A folder without one shows every header.
function(qen_library name)
  cmake_parse_arguments(A "" "" "SOURCES;EXCLUDE;LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${dir}/*.cc)
    foreach(file ${A_EXCLUDE})
      list(REMOVE_ITEM A_SOURCES ${dir}/${file})
    endforeach()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  if(IS_DIRECTORY ${dir}/include)
    target_include_directories(${name} PUBLIC ${dir}/include PRIVATE ${dir})
    add_library(${name}_internals INTERFACE)
    target_include_directories(${name}_internals INTERFACE ${dir})
    target_link_libraries(${name}_internals INTERFACE ${name})
  else()
    target_include_directories(${name} PUBLIC ${dir})
  endif()
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  qen_warnings(${name})
endfunction()

# qen_agent_beside(program): the Display PostScript agent copied into the
# program's build directory, where the program's check looks first, as it
# does in an installed layout.
function(qen_agent_beside program)
  get_target_property(dir ${program} BINARY_DIR)
  add_custom_command(OUTPUT ${dir}/dpsnx.agent
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:dpsnx.agent> ${dir}/dpsnx.agent
    DEPENDS dpsnx.agent
    COMMENT "Putting the Display PostScript agent beside ${program}")
  add_custom_target(${program}_agent ALL DEPENDS ${dir}/dpsnx.agent)
endfunction()

# qen_test(name SOURCES ... [LIBS ...] [DEPENDS target ...] [TIMEOUT s] [ENV k=v ...]
#          [NOGTEST] [TOOLKIT])
# TIMEOUT is what the test may take on a machine several times slower than a
# loaded one: at least 300 s (the default), and five times what the test
# takes under load for one that takes long. Limits inside a test bound what it
# waits for, never how fast the machine is.
#
# One executable, one CTest test. Every test runs with its own HOME under
# the build tree, never the user's, and its own TMPDIR, removed when it and
# what it started have ended (tests/harness/WithPrivateTmpdir.cc); it may
# make scratch directories there (tests/harness/ScratchDirectory.h). LeakSanitizer checks every test but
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
  # A shorter limit given here is raised to the floor: it would time the
  # machine, not bound a hang.
  if(NOT A_TIMEOUT OR A_TIMEOUT LESS 300)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${exclude} ${A_SOURCES})
  qen_warnings(${name})
  if(A_NOGTEST)
    target_link_libraries(${name} PRIVATE ${A_LIBS} testscratch)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} testscratch GTest::gtest GTest::gmock
                          Threads::Threads)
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
  set(memcmp "")
  if(A_TOOLKIT)
    set(leaks 0)
    # Xrm compares a looked-up name with the interned one over the longer
    # length and stops at the first difference: a widget's resource names
    # are interned from its own string literals, which a strict check
    # would take for an overflow.
    set(memcmp ":strict_memcmp=0")
  endif()
  add_test(NAME ${name} COMMAND with-private-tmpdir $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "HOME=${home};ASAN_OPTIONS=detect_leaks=${leaks}:abort_on_error=0${memcmp};UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;QEN_SOURCE_DIR=${PROJECT_SOURCE_DIR};QEN_BINARY_DIR=${CMAKE_BINARY_DIR};${A_ENV}")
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
