# WebAssembly with Debian's emscripten. Debian's emcc runs on the system
# node and finds its JavaScript packages only through NODE_PATH, so every
# compile and link goes through a launcher that sets it; the build works
# from a plain shell as well as through the presets.
set(KRAKLE_EMSCRIPTEN_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} ${KRAKLE_EMSCRIPTEN_NODE_PATH})
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_C_COMPILER_LAUNCHER env NODE_PATH=${KRAKLE_EMSCRIPTEN_NODE_PATH})
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=${KRAKLE_EMSCRIPTEN_NODE_PATH})
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=${KRAKLE_EMSCRIPTEN_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=${KRAKLE_EMSCRIPTEN_NODE_PATH})

# Programs (the tests, the power proof) run under node, with threads (node
# has SharedArrayBuffer; a pool of workers started before main, since a
# thread started later would wait for main to yield): compiled synchronously
# from the .wasm beside them (node's fetch cannot read a file path), with
# the exit status of main, a heap that grows, and the host's file system.
# The browser's module is built without threads (formats/web).
set(CMAKE_C_FLAGS_INIT "-pthread")
set(CMAKE_CXX_FLAGS_INIT "-pthread")
# The wasm-simd preset: every unit with WebAssembly SIMD and the SSE2 path
# through emscripten's emulation, as the site's SIMD module is built.
if(KRAKLE_WASM_SIMD)
    string(APPEND CMAKE_C_FLAGS_INIT " -msimd128 -msse2")
    string(APPEND CMAKE_CXX_FLAGS_INIT " -msimd128 -msse2")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-pthread -Wno-pthreads-mem-growth -sPTHREAD_POOL_SIZE=16 -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1")
