# The number text: Val, CVal, Format, WertFormatieren and the language's conversions. The kept
# corpus is the only seed; every input starts with three control bytes (locale and pattern,
# width, decimals).
flavo_add_fuzzer(runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_fuzz.cpp
  LIBS flavo_runtime flavo_shared)
