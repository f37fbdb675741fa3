# Included from the top CMakeLists.txt when testing is on.
file(GLOB_RECURSE SERVER_TEST_SOURCES CONFIGURE_DEPENDS tests/server/*.cpp)
add_executable(wordslice_server_tests ${SERVER_TEST_SOURCES})
target_include_directories(wordslice_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# yaml-cpp reads server/openapi.yaml, which the tests check the server's answers against.
find_package(yaml-cpp REQUIRED)
# The app too: the bot plays sessions whose runs the tests upload.
target_link_libraries(wordslice_server_tests PRIVATE wordslice_server wordslice_app yaml-cpp
  GTest::gtest_main GTest::gmock)
# The game program too: its scenarios play against a real server.
add_dependencies(wordslice_server_tests wordslice-server wordslice)
target_compile_definitions(wordslice_server_tests PRIVATE
  WORDSLICE_SERVER_PROGRAM="$<TARGET_FILE:wordslice-server>"
  WORDSLICE_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  WORDSLICE_BUILD_DIR="${CMAKE_BINARY_DIR}"
  WORDSLICE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
# The database's tests run on SQLite and on a private PostgreSQL cluster, which the fixture
# "postgres" starts in a new folder under /tmp (its path recorded in
# ${CMAKE_BINARY_DIR}/postgres/cluster, where tests/server/postgres_cluster.cpp reads it) and
# removes at the end. Every server test requires it, so a PostgreSQL that cannot be started
# fails the run instead of leaving PostgreSQL untested.
gtest_discover_tests(wordslice_server_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX "server."
  PROPERTIES FIXTURES_REQUIRED postgres)
add_test(NAME server.postgres_cluster_start
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/postgres_cluster.sh create
          ${CMAKE_BINARY_DIR}/postgres/cluster)
set_tests_properties(server.postgres_cluster_start PROPERTIES FIXTURES_SETUP postgres)
add_test(NAME server.postgres_cluster_stop
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/postgres_cluster.sh destroy
          ${CMAKE_BINARY_DIR}/postgres/cluster)
set_tests_properties(server.postgres_cluster_stop PROPERTIES FIXTURES_CLEANUP postgres)
