# Fails unless README (a file) shows EXAMPLE (a file) whole, as the text of one
# of its ```cpp code blocks.
file(READ ${README} Readme)
file(READ ${EXAMPLE} Example)
string(FIND "${Readme}" "```cpp\n${Example}```\n" At)
if(At EQUAL -1)
  message(FATAL_ERROR "${README} does not show ${EXAMPLE} as it is: copy the file into its ```cpp block")
endif()
