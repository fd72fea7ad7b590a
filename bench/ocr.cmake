if(TARGET orvane_ocr AND TARGET orvane)
    include(${CMAKE_SOURCE_DIR}/tests/ocr/samples/CMakeLists.txt)
    orvane_add_bench(ocr_bench orvane_ocr orvane_ocr_samples orvane_bench_main)
    # The search is timed as the command a script runs: the program itself.
    add_dependencies(ocr_bench orvane)
    target_compile_definitions(ocr_bench PRIVATE ORVANE_BINARY="$<TARGET_FILE:orvane>")
endif()
