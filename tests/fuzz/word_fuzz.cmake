# The document layer: a .docx opened, read, edited, saved and reopened. Seeds: the foreign
# documents of the fixtures folder and the example invoice template (copied beside the build's
# other seeds when the harness is built).
set(word_seeds ${CMAKE_BINARY_DIR}/fuzz-seeds/word)
file(MAKE_DIRECTORY ${word_seeds})
flavo_add_fuzzer(word
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/word_fuzz.cpp
  LIBS flavo_word
  SEEDS ${FLAVO_FIXTURES_DIR}/foreign-docx ${word_seeds})
if(TARGET beispielvorlage)
  add_dependencies(fuzz_word beispielvorlage)
  add_custom_command(TARGET fuzz_word POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/examples/Rechnung.docx ${word_seeds}/Rechnung.docx
    VERBATIM)
endif()

# The lock-file entry read and written back.
flavo_add_fuzzer(sperre
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sperre_fuzz.cpp
  LIBS flavo_word)
