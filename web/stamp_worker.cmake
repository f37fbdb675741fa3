# Writes the site's service worker (sw.js) from web/sw.js: the build's files it keeps, and a
# hash of their contents that names its cache, so that each build that changes a file is a new
# worker with a new cache and one that changes nothing is the same worker.
#   cmake -DSITE=folder -DTEMPLATE=web/sw.js -DFILES="a|b|..." -P web/stamp_worker.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(hashes "")
set(listed "")
foreach(name ${FILES})
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  if(listed)
    string(APPEND listed ", ")
  endif()
  string(APPEND listed "\"${name}\"")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 WORDSLICE_BUILD)
set(WORDSLICE_FILES ${listed})
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
