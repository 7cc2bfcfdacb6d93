# The kit's command check (cmake/ExpectRun.cmake), under the name our tests use.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExpectRun.cmake)
