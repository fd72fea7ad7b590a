# Needs its own main (it starts an Xvfb before the application), so it takes the shared
# support without the shared entry.
if(TARGET orvane_app)
    add_executable(capture_bench capture_bench.cpp bench_support.cpp
        ${CMAKE_SOURCE_DIR}/tests/capture/spawned_service.cpp
        ${CMAKE_SOURCE_DIR}/tests/capture/fake_portal.h ${CMAKE_SOURCE_DIR}/tests/capture/fake_portal.cpp)
    target_include_directories(capture_bench PRIVATE ${CMAKE_SOURCE_DIR}/src
        ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/capture)
    target_link_libraries(capture_bench PRIVATE orvane_app benchmark::benchmark Qt6::DBus)
    add_dependencies(capture_bench orvane_resources)
endif()
