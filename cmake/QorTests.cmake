# qor_add_tests(LIBS lib... [DEFINES def...])
# Every test_*.cc in the calling folder becomes one GoogleTest executable,
# linked with the given libraries and the harness; its tests are listed
# when CTest runs, not at build time. Its own source is compiled with
# QOR_TEST_COMPILE_OPTIONS and the precompiled header of the target
# qor_test_precompiled, both set up in tests/CMakeLists.txt.
function(qor_add_tests)
    cmake_parse_arguments(ARG "" "" "LIBS;DEFINES;DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cc)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    foreach(src ${sources})
        get_filename_component(name ${src} NAME_WE)
        set(target ${folder}_${name})
        add_executable(${target} ${src})
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} qor_test_support GTest::gtest GTest::gtest_main
                              Threads::Threads)
        target_compile_options(${target} PRIVATE ${QOR_TEST_COMPILE_OPTIONS})
        target_precompile_headers(${target} REUSE_FROM qor_test_precompiled)
        target_compile_definitions(${target} PRIVATE ${ARG_DEFINES}
            QOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
        if(ARG_DEPENDS)
            add_dependencies(${target} ${ARG_DEPENDS})
        endif()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
            TEST_PREFIX "${folder}." PROPERTIES TIMEOUT 300)
    endforeach()
endfunction()
