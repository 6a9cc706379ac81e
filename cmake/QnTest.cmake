# qn_add_test(<name> SOURCES ... LIBS ... [QT])
# Test programs live in build/tests and run with Qt's offscreen platform. Cases
# that touch per-user state set their own XDG_RUNTIME_DIR / XDG_CONFIG_HOME.
set(QN_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests)
option(QN_UNITY_TESTS "Compile each test program's sources a few to a unit" ON)
# The offscreen desktop is as large as a common one, so that windows docked on
# both sides of the main window fit on it as they do on a real screen.
set(QN_TEST_SCREEN ${CMAKE_BINARY_DIR}/tests/offscreen-screen.json)
file(WRITE ${QN_TEST_SCREEN}
  "{ \"screens\": [ { \"name\": \"QnTestScreen\", \"x\": 0, \"y\": 0, \"width\": 1920, \"height\": 1080, \"logicalDpi\": 96 } ] }\n")
# The platform the tests run on; a test program started by hand without a
# display chooses it too (tests/support/TestMain.cpp).
set(QN_TEST_PLATFORM "offscreen:configfile=${QN_TEST_SCREEN}")
# No test reaches the display of whoever runs the suite: every test runs
# without DISPLAY and WAYLAND_DISPLAY, and so does every program it starts
# (the program, the simulated television and phone); a test that needs an
# X server or a Wayland desktop starts one of its own. Nor does it take the
# session for a Wayland one (XDG_SESSION_TYPE), whose portal would show its
# dialogs on the user's screen.
set(QN_TEST_NO_DISPLAY "DISPLAY=unset:;WAYLAND_DISPLAY=unset:;XDG_SESSION_TYPE=unset:")
function(qn_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qntestmain GTest::gtest Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    QN_BIN_DIR="${QN_BIN_DIR}" QN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QN_TEST_BIN_DIR})
  # A test program's sources are compiled a few at a time in one unit: most
  # of each source's compile time went to the same headers (gtest, Qt, the
  # program's). Their file-local names must differ. CI builds them once each
  # on its own (QN_UNITY_TESTS=OFF), where a source that leans on another's
  # includes stops the build.
  if(QN_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  # Fixtures in unnamed namespaces are the rule here; within one unit GCC
  # takes their tests' classes for leaks of those namespaces.
  target_compile_options(${name} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
  qn_expect_file(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # The environment is set on the tests once ctest has listed them: the
  # discovery's PROPERTIES are one flat list, in which a value of several
  # entries falls apart into pairs of its own.
  set(environment ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${environment}
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES\n"
    "    ENVIRONMENT [==[QT_QPA_PLATFORM=${QN_TEST_PLATFORM};QN_BIN_DIR=${QN_BIN_DIR}]==]\n"
    "    ENVIRONMENT_MODIFICATION [==[${QN_TEST_NO_DISPLAY}]==])\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment})
endfunction()
