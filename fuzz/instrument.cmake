# The fuzzing tree (tools/fuzz.sh, -DTOVANE_FUZZ=ON with clang): every
# library is built with libFuzzer's coverage and with ASan and UBSan, so
# that a fault deep in an engine is a crash the fuzzer reports. The targets
# add libFuzzer's own main (fuzz/CMakeLists.txt).
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
