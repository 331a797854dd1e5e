# Copies the licence texts that come with the game's fonts (the .txt files
# of a native build's Info/fonts, FROM) into the site's licenses/ (TO).
file(GLOB texts ${FROM}/*.txt)
if(NOT texts)
  message(FATAL_ERROR "${FROM} holds no licence texts")
endif()
file(COPY ${texts} DESTINATION ${TO})
