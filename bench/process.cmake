if(TARGET orvane_io AND TARGET orvane)
    # Runs the orvane program next to it as fresh processes.
    orvane_add_bench(process_bench orvane_io)
    add_dependencies(process_bench orvane)
    if(TARGET orvane_open_probe)
        add_dependencies(process_bench orvane_open_probe jpeg_decode_probe)
    endif()
endif()
