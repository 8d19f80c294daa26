# The Windows build of the modules (included by the top-level CMakeLists.txt under a MinGW
# toolchain file): wdg.dll and physics.dll, the host's libraries as baselib.dll, filesystem.dll
# and platform.dll, the test executables and the demo hosts, every one of them in bin/, since
# Windows finds a program's DLLs in its own folder and has no run path.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# Nothing from the toolchain is left to load at run time: libgcc, libstdc++ and winpthread are
# linked in (with only -static-libgcc -static-libstdc++, libwinpthread-1.dll would still be needed).
add_link_options(-static)

# No Google Benchmark for this target; the benchmarks stay with the Linux build.
set(MODULES_BENCH OFF)

# GoogleTest is built from Debian's sources (libgtest-dev ships them) with this toolchain. Without
# them only the libraries and the demo hosts are built.
set(MODULES_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
if(EXISTS ${MODULES_GOOGLETEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${MODULES_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Under wine a test executable is one test: starting wine for every test case would take minutes.
  function(gtest_discover_tests target)
    cmake_parse_arguments(arg "" "TEST_PREFIX" "" ${ARGN})
    add_test(NAME ${arg_TEST_PREFIX}${target} COMMAND ${target})
    set_tests_properties(${arg_TEST_PREFIX}${target} PROPERTIES LABELS wine TIMEOUT 600)
  endfunction()
else()
  message(STATUS "No GoogleTest sources in ${MODULES_GOOGLETEST_SOURCE}: the Windows tests are not built")
endif()

# The export tables of the two modules: their entry points by their plain names, and for the
# toolkit the value types' and interfaces' members (C++ names in its namespace); nothing else.
find_program(MODULES_OBJDUMP NAMES ${MINGW_TRIPLE}-objdump objdump)
function(check_dll_exports target)
  cmake_parse_arguments(arg "" "CXX_NAMESPACE" "NAMES" ${ARGN})
  add_test(NAME ${target}_exports
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${MODULES_OBJDUMP} -DDLL=$<TARGET_FILE:${target}>
                   "-DEXPECTED=${arg_NAMES}" -DCXX_NAMESPACE=${arg_CXX_NAMESPACE}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake)
endfunction()
