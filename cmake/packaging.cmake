# The Debian package: `cpack -G DEB` in the build folder makes
# pelkor_VERSION_ARCH.deb from the install rules, installed under /usr.

set(CPACK_PACKAGE_NAME pelkor)
set(CPACK_PACKAGE_VENDOR Pelkor)
set(CPACK_PACKAGE_CONTACT "Pelkor <info@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "encode files as MIME Base64 mail text, extract mail attachments")
# Lines of the package's long description, as dpkg shows them.
set(CPACK_PACKAGE_DESCRIPTION [=[
Pelkor turns any file into a text that can be mailed (a short MIME
header and the Base64 body), and pulls every Base64 attachment out of
a saved mail message, one file per attachment, named from its header
or after the type its data shows.

It has a small window with a menu and a progress bar, takes files
dropped from a file manager, and has a batch mode for scripts.]=])
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PELKOR_HOMEPAGE_URL})
# The libraries the programs link (Qt, the C++ runtime), from dpkg-shlibdeps
# (package dpkg-dev); Debian's Qt carries its X11 platform plugin with them.
# The MIME-structure module adds GMime and libmagic; it reads the system's
# table of MIME types (media-types) to name a nameless attachment.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS media-types)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
include(CPack)
