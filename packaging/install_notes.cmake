# make install's notes, run as the files are installed: where zsh or pkg-config does not
# search the folder the completion or the pkg-config file went to (a prefix such as
# ~/.local), a line says what to add. A package's /usr prefix needs none: the folders there
# are the distribution's own. Given HUEPATCH_ZSH_FOLDER and HUEPATCH_PC_FOLDER, as the
# installed files will be found (without DESTDIR).

# Notes the ADVICE (its pieces joined) unless FOLDER is among the SEARCHED folders (a list).
function(huepatch_note_unsearched folder searched)
  list(FIND searched "${folder}" at)
  if(at EQUAL -1)
    string(JOIN "" advice ${ARGN})
    message(NOTICE "${advice}")
  endif()
endfunction()

if(NOT CMAKE_INSTALL_PREFIX MATCHES "/usr$")
  # zsh's own search path, before any start-up file of the user's changes it.
  find_program(HUEPATCH_ZSH zsh NO_CACHE)
  if(HUEPATCH_ZSH)
    execute_process(COMMAND "${HUEPATCH_ZSH}" -fc "print -rl -- \$fpath"
                    OUTPUT_VARIABLE fpath OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "\n" ";" fpath "${fpath}")
    huepatch_note_unsearched("${HUEPATCH_ZSH_FOLDER}" "${fpath}"
      "zsh does not search ${HUEPATCH_ZSH_FOLDER}: add "
      "fpath=(${HUEPATCH_ZSH_FOLDER} $fpath) to ~/.zshrc, before compinit")
  endif()
  find_program(HUEPATCH_PKG_CONFIG pkg-config NO_CACHE)
  if(HUEPATCH_PKG_CONFIG)
    execute_process(COMMAND "${HUEPATCH_PKG_CONFIG}" --variable pc_path pkg-config
                    OUTPUT_VARIABLE pc_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE ":" ";" pc_path "${pc_path}")
    if(DEFINED ENV{PKG_CONFIG_PATH})
      string(REPLACE ":" ";" own_path "$ENV{PKG_CONFIG_PATH}")
      list(APPEND pc_path ${own_path})
    endif()
    huepatch_note_unsearched("${HUEPATCH_PC_FOLDER}" "${pc_path}"
      "pkg-config does not search ${HUEPATCH_PC_FOLDER}: "
      "export PKG_CONFIG_PATH=${HUEPATCH_PC_FOLDER} to build with huepatch.h")
  endif()
endif()
