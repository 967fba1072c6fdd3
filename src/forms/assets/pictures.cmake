# The pictures the window definitions name: the name, then its file in this
# folder. Both programs take their pictures from this one list: the Qt program
# finds each under ":/assets/<name>", the Windows program as the RCDATA resource
# <name>. The icons are not in it: each program has its own icon files.
# A picture may have a version drawn at twice its size beside it, its file named
# with "@2x" before the extension (scripts/make-assets.sh draws both): the
# Windows program carries it as <name> and this suffix, for screens above 96 dpi.
set(TAIL_PICTURE_2X_SUFFIX -2X)
set(TAIL_PICTURES
  banner      banner.png
  splash      splash.jpg
  about-icon  about-icon.png
  portrait    portrait.png
)
set(TAIL_PICTURES_DIR ${CMAKE_CURRENT_LIST_DIR})

# Writes the Qt resource file of the pictures to `out`: each file under its name.
function(tail_pictures_qrc out)
  set(entries "")
  set(list ${TAIL_PICTURES})
  while(list)
    list(POP_FRONT list name file)
    string(APPEND entries "    <file alias=\"${name}\">${TAIL_PICTURES_DIR}/${file}</file>\n")
  endwhile()
  file(CONFIGURE OUTPUT ${out} CONTENT
    "<RCC>\n  <qresource prefix=\"/assets\">\n${entries}  </qresource>\n</RCC>\n" @ONLY)
endfunction()

# The double-size version of a picture file, or "" when it has none.
function(tail_picture_2x file out)
  string(REGEX REPLACE "(\\.[^.]*)$" "@2x\\1" double ${file})
  if(EXISTS ${TAIL_PICTURES_DIR}/${double})
    set(${out} ${double} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Writes the Windows resource script of the pictures to `out`: each file as RCDATA
# under its name in capitals, as Windows keeps and looks up resource names, and
# its double-size version under the name and TAIL_PICTURE_2X_SUFFIX.
function(tail_pictures_rc out)
  set(entries "")
  set(list ${TAIL_PICTURES})
  while(list)
    list(POP_FRONT list name file)
    string(TOUPPER ${name} upper)
    string(APPEND entries "${upper} RCDATA \"${TAIL_PICTURES_DIR}/${file}\"\n")
    tail_picture_2x(${file} double)
    if(double)
      string(APPEND entries "${upper}${TAIL_PICTURE_2X_SUFFIX} RCDATA \"${TAIL_PICTURES_DIR}/${double}\"\n")
    endif()
  endwhile()
  file(CONFIGURE OUTPUT ${out} CONTENT "${entries}" @ONLY)
endfunction()

# The picture files with their double-size versions, for a target's dependencies.
function(tail_picture_files out)
  set(files "")
  set(list ${TAIL_PICTURES})
  while(list)
    list(POP_FRONT list name file)
    list(APPEND files ${TAIL_PICTURES_DIR}/${file})
    tail_picture_2x(${file} double)
    if(double)
      list(APPEND files ${TAIL_PICTURES_DIR}/${double})
    endif()
  endwhile()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
