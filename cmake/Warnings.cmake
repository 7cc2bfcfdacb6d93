# Warnings and the floating-point rules every target shares.
function(krakle_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /fp:precise)
    else()
        # No fused multiply-add: every operation of the noise arithmetic is
        # rounded on its own, the same on every target.
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -ffp-contract=off)
    endif()
endfunction()

if(NOT MSVC)
    add_compile_options(-ffp-contract=off)
endif()
