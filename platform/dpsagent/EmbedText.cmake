# cmake -DINPUT=file -DOUTPUT=file.cc -P EmbedText.cmake
# Writes a C++ source defining `dpsAgentPrologue` with the file's text.
file(READ ${INPUT} text)
string(FIND "${text}" ")PS\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string terminator")
endif()
file(WRITE ${OUTPUT} "// Generated from prologue.ps; edit that file.\nextern const char dpsAgentPrologue[];\nconst char dpsAgentPrologue[] = R\"PS(${text})PS\";\n")
