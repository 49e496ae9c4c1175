# Run by CPack on each package it has built: CPack gives every file to
# root:root, so the package is unpacked and packed again under fakeroot
# with the binary setgid games (root:games, 2755), as Debian installs the
# games that keep a table for the whole machine. Nothing else changes.
find_program(FAKEROOT fakeroot REQUIRED)
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(
    COMMAND "${FAKEROOT}" -- sh -ec [[
      "$0" -R "$1" "$2"
      chown root:games "$2$3"
      chmod 2755 "$2$3"
      "$0" --build -Zxz "$2" "$1" >/dev/null
    ]] "${DPKG_DEB}" "${package}" "${tree}" "${CPACK_TESSARIN_SETGID_BINARY}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
