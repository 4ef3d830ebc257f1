# The workbook readers, each over the bytes of one file; seeded with the workbooks made by other
# programs.
flavo_add_fuzzer(xls SOURCES ${CMAKE_CURRENT_LIST_DIR}/xls_fuzz.cpp LIBS flavo_excel flavo_runtime
  SEEDS ${FLAVO_FIXTURES_DIR}/foreign-workbooks)
flavo_add_fuzzer(xlsx SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_fuzz.cpp LIBS flavo_excel flavo_runtime
  SEEDS ${FLAVO_FIXTURES_DIR}/foreign-workbooks)
