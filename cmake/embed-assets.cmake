# Writes a C++ source that holds files as string views, so that a program carries them:
#   cmake -DOUTPUT=<file.cc> -DHEADER=<include> -DASSETS="<name>=<file>;..." -P embed-assets.cmake
# Each <name> becomes `extern const std::string_view <name>` (declared in HEADER).
set(source "// Made by cmake/embed-assets.cmake from the files named below; do not edit.\n")
string(APPEND source "#include \"${HEADER}\"\n\nnamespace wrenbic {\n\nnamespace {\n\n")
set(views "")
foreach(asset IN LISTS ASSETS)
  string(REPLACE "=" ";" parts "${asset}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # Forty bytes to a line.
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){40})" "\\1\n    " bytes "${bytes}")
  get_filename_component(base "${file}" NAME)
  string(APPEND source "// ${base}\nconstexpr char ${name}Bytes[] = {\n    ${bytes}'\\0'};\n\n")
  string(APPEND views "const std::string_view ${name}(${name}Bytes, ${size});\n")
endforeach()
string(APPEND source "}  // namespace\n\n${views}\n}  // namespace wrenbic\n")
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
