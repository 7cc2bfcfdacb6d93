# KRAKLE_SANITIZE=address;undefined or thread: instrument every target.
if(KRAKLE_SANITIZE)
    list(JOIN KRAKLE_SANITIZE "," _krakle_sanitizers)
    add_compile_options(-fsanitize=${_krakle_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_krakle_sanitizers})
endif()
