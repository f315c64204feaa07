# The Debian package: `cpack -G DEB` in a Release build (scripts/package.sh).
set(CPACK_PACKAGE_NAME tarvelo)
set(CPACK_PACKAGE_VENDOR "Tarvelo")
set(CPACK_PACKAGE_CONTACT "Tarvelo developers <tarvelo@example.org>" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "drum practice trainer and groove generator for electronic drum kits")
# Lines of the long description, wrapped as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "The trainer turns the drum notes of a MIDI song into a scrolling chart of"
  "twelve lanes, judges every stroke from the drum kit, the computer keyboard or"
  "a simulator, and plays the song to a synthesizer and its drum notes to a light"
  "controller. The groove generator writes random, style-bound drum grooves as"
  "MIDI files into the song folder the trainer lists. tarvelo-cli shows a song's"
  "chart, writes grooves and reads the practice history from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the shared libraries the programs link (dpkg-shlibdeps: libfluidsynth
# among them), merged with what no library says: the built-in synthesizer's General MIDI
# SoundFont.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARVELO_AUDIO)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fluid-soundfont-gm | timgm6mb-soundfont")
endif()
# The song list's refresh button is an emoji.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-color-emoji)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
