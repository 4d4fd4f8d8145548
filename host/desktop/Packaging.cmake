# `cmake --build --preset release --target package` writes build/release/sorahami_<version>_<arch>.deb.
# The libraries it needs come from dpkg-shlibdeps; what it finds at run time without linking is
# named here: the Japanese font, and the tools of reminders and links (recommended, not required).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorahami)
set(CPACK_PACKAGE_VENDOR "Sorahami")
set(CPACK_PACKAGE_CONTACT "Sorahami developers <developers@sorahami.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "visual novel joined with an idle meditation game")
# Debian shows the extended description as it is: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "Read a story through twelve chapters and, between them, quiet the thoughts\n\
around a meditating figure. The story is told in Japanese, and in an English\n\
edition.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd, libnotify-bin, xdg-utils")
include(CPack)
