# The fuzz build (preset "fuzz", `make fuzz`): clang, with libFuzzer's coverage and ASan + UBSan
# in every library, so a reader is instrumented wherever it lives. Only tests/fuzz is built.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZENTOBA_FUZZ needs clang++ (the fuzz preset sets it)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
