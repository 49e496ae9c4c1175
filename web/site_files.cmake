# site_files.cmake - writes the service worker (sw.js) with the list of the
# site's files and a hash of their contents, so that each new version of the
# site has a worker, and a cache, of its own.
#   cmake -DSITE=<folder> -DTEMPLATE=<web/sw.js> -DFILES=a,b,... -P site_files.cmake
set(hashes "")
set(listed "\"./\"")
string(REPLACE "," ";" files "${FILES}")
foreach(name ${files})
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  string(APPEND listed ", \"${name}\"")
endforeach()
string(SHA256 site_hash "${hashes}")
string(SUBSTRING ${site_hash} 0 16 SITE_HASH)
set(SITE_FILES ${listed})
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
