# The parts of an installed Pelkor beyond the programs: the man page, the icon
# for icon themes, the AppStream metainfo, the shell completions and the
# sample mail, with the tests that check them.

find_package(Python3 COMPONENTS Interpreter REQUIRED)

# --- Man page pelkor(1), from docs/pelkor.1.scd ---
# A build that would install no man page fails at configure time instead of
# leaving it out unnoticed; PELKOR_MAN=OFF leaves it out on purpose.
option(PELKOR_MAN "Build and install the man page (needs scdoc)" ON)
if(PELKOR_MAN)
  find_program(PELKOR_SCDOC scdoc)
  if(NOT PELKOR_SCDOC)
    message(FATAL_ERROR
      "scdoc, which builds the man page, is not installed: apt-get install "
      "scdoc, or configure with -DPELKOR_MAN=OFF to build without the page")
  endif()
  set(PELKOR_MAN_PAGE ${CMAKE_BINARY_DIR}/pelkor.1.gz)
  # scdoc reads standard input and writes standard output; the paths reach
  # sh as its arguments, so no quoting of them can go wrong. gzip -n: no
  # name or time stamp in the file.
  add_custom_command(
    OUTPUT ${PELKOR_MAN_PAGE}
    COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${PELKOR_SCDOC}
            ${CMAKE_SOURCE_DIR}/docs/pelkor.1.scd ${CMAKE_BINARY_DIR}/pelkor.1
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/pelkor.1
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/pelkor.1.scd
    COMMENT "Building the man page pelkor.1.gz"
    VERBATIM)
  add_custom_target(pelkor_man ALL DEPENDS ${PELKOR_MAN_PAGE})
  install(FILES ${PELKOR_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# --- The icon as PNG for the hicolor theme, made from the window's XPM ---
set(PELKOR_ICON_SIZES 32 48 256)
set(PELKOR_ICON_FILES)
foreach(size IN LISTS PELKOR_ICON_SIZES)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/pelkor.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/resources/icons/xpm_to_png.py
            ${CMAKE_SOURCE_DIR}/resources/icons/b64win.xpm ${size} ${icon}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/xpm_to_png.py
            ${CMAKE_SOURCE_DIR}/resources/icons/b64win.xpm
    COMMENT "Making the ${size} px icon"
    VERBATIM)
  list(APPEND PELKOR_ICON_FILES ${icon})
  install(FILES ${icon}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(pelkor_icons ALL DEPENDS ${PELKOR_ICON_FILES})

# --- AppStream metainfo, for software centres ---
# The project has no web site of its own: its address is the one the About
# box shows. Whoever publishes Pelkor sets PELKOR_HOMEPAGE_URL to the real
# one and puts docs/pelkor-decoding.png there, where the metainfo points
# software centres for the screenshot.
set(PELKOR_HOMEPAGE_URL "https://www.example.org/pelkor" CACHE STRING
    "Pelkor's home page, for the package and the AppStream metainfo")
set(PELKOR_SCREENSHOT_URL "" CACHE STRING
    "Where software centres fetch docs/pelkor-decoding.png from (empty: beside the home page)")
set(PELKOR_SCREENSHOT_IMAGE "${PELKOR_SCREENSHOT_URL}")
if(NOT PELKOR_SCREENSHOT_IMAGE)
  set(PELKOR_SCREENSHOT_IMAGE "${PELKOR_HOMEPAGE_URL}/pelkor-decoding.png")
endif()
# The screenshot's size, from its PNG header (width and height, 4 bytes each
# from byte 16).
set(PELKOR_SCREENSHOT ${CMAKE_SOURCE_DIR}/docs/pelkor-decoding.png)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PELKOR_SCREENSHOT})
file(READ ${PELKOR_SCREENSHOT} PELKOR_SCREENSHOT_SIZE OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${PELKOR_SCREENSHOT_SIZE}" 0 8 PELKOR_SCREENSHOT_WIDTH)
string(SUBSTRING "${PELKOR_SCREENSHOT_SIZE}" 8 8 PELKOR_SCREENSHOT_HEIGHT)
math(EXPR PELKOR_SCREENSHOT_WIDTH "0x${PELKOR_SCREENSHOT_WIDTH}")
math(EXPR PELKOR_SCREENSHOT_HEIGHT "0x${PELKOR_SCREENSHOT_HEIGHT}")
set(PELKOR_APPSTREAM_ID org.example.pelkor)
set(PELKOR_METAINFO ${CMAKE_BINARY_DIR}/${PELKOR_APPSTREAM_ID}.metainfo.xml)
configure_file(resources/pelkor.metainfo.xml.in ${PELKOR_METAINFO} @ONLY)
install(FILES ${PELKOR_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- Shell completions, where bash-completion and zsh look for them ---
install(FILES resources/completion/pelkor.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME pelkor)
install(FILES resources/completion/_pelkor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

# --- The sample mail the man page's examples decode ---
install(FILES resources/samples/two-attachments.eml
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# --- Tests of the above: a missing checker fails its test, saying which ---
if(PELKOR_BUILD_TESTS)
  if(PELKOR_MAN)
    add_test(NAME man_page_options
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/man_page_test.py
                     $<TARGET_FILE:pelkor> ${PELKOR_MAN_PAGE})
  endif()
  add_test(NAME shell_completion
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/completion_test.sh
                   ${CMAKE_SOURCE_DIR}/resources/completion/pelkor.bash
                   ${CMAKE_SOURCE_DIR}/resources/completion/_pelkor
                   $<TARGET_FILE:pelkor>)
  # Qt reads the PNG icons back and holds them against the window's XPM.
  if(TARGET pelkor_qt_tests)
    target_sources(pelkor_qt_tests PRIVATE platform/qt/qt_theme_icons_test.cc)
    target_compile_definitions(pelkor_qt_tests PRIVATE
                               PELKOR_THEME_ICON_DIR="${CMAKE_BINARY_DIR}/icons")
    add_dependencies(pelkor_qt_tests pelkor_icons)
  endif()
  add_test(NAME desktop_files_valid
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/desktop_files_test.sh
                   ${CMAKE_SOURCE_DIR}/resources/pelkor.desktop
                   ${PELKOR_METAINFO})
endif()
