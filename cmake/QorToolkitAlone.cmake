# Included by a benchmark folder configured on its own (a Release tree of
# just that folder, outside the project's build), after its project(): the
# project's settings and the toolkit library the benchmark links.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
get_filename_component(QOR_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
find_package(X11 REQUIRED)
include_directories(${QOR_ROOT})
add_subdirectory(${QOR_ROOT}/toolkit ${CMAKE_BINARY_DIR}/toolkit)
