# The Windows download: one portable zip, xinglu-tail-<version>-win64.zip, holding
# the program, its data folder with the skin library and the default skin, and a
# short Chinese guide. Made by the target `win64_zip` into dist/.
#
# No tail or options file: a user updates by unpacking the new zip over the old
# folder and replacing its files, which must leave the texts alone. A missing file
# starts its slot empty and is made at the first close.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TAIL_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(TAIL_ZIP ${TAIL_DIST_DIR}/xinglu-tail-${PROJECT_VERSION}-win64.zip)
set(TAIL_GUIDE ${CMAKE_BINARY_DIR}/package/使用说明.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/使用说明.txt.in ${TAIL_GUIDE} @ONLY)

add_custom_command(OUTPUT ${TAIL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAIL_DIST_DIR}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make-zip.py ${TAIL_ZIP}
          xinglu-tail.exe=$<TARGET_FILE:xinglu-tail>
          brisvan/SkinH.dll=$<TARGET_FILE:SkinH>
          brisvan/SkinH.she=${PROJECT_SOURCE_DIR}/src/skin/SkinH.she
          使用说明.txt=notepad:${TAIL_GUIDE}
  DEPENDS xinglu-tail SkinH ${PROJECT_SOURCE_DIR}/src/skin/SkinH.she ${TAIL_GUIDE}
          ${PROJECT_SOURCE_DIR}/scripts/make-zip.py
  COMMENT "Packing ${TAIL_ZIP}"
  VERBATIM)
add_custom_target(win64_zip DEPENDS ${TAIL_ZIP})
