# Makes a web page from page.html: page.js goes into it, and the program's script either by its
# name (SCRIPT_NAME, the file beside the page) or written into the page itself (SCRIPT_FILE).
#   cmake -DPAGE_HTML=... -DPAGE_JS=... (-DSCRIPT_NAME=x.js | -DSCRIPT_FILE=path) -DOUT=... -P make_page.cmake
file(READ ${PAGE_HTML} html)
file(READ ${PAGE_JS} page_js)
if(SCRIPT_FILE)
  file(READ ${SCRIPT_FILE} program)
  string(REPLACE "</script" "<\\/script" program "${program}")
  set(script "<script>\n${program}\n</script>")
else()
  set(script "<script src=\"${SCRIPT_NAME}\"></script>")
endif()
string(REPLACE "/* page.js */" "${page_js}" html "${html}")
string(REPLACE "<!-- program -->" "${script}" html "${html}")
file(WRITE ${OUT} "${html}")
