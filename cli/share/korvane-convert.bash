# bash completion for korvane-convert: its options, and waveform files
# (*.wfm) as inputs.

_korvane_convert() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    -o | --output)
      _filedir
      return
      ;;
    -d | --directory)
      _filedir -d
      return
      ;;
    --plot)
      _filedir svg
      return
      ;;
    -f | --format)
      COMPREPLY=($(compgen -W 'table csv xlsx npz mat sr wav' -- "$cur"))
      return
      ;;
    --rows | --start | --stop | -h | --help | -V | --version)
      return
      ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-o --output -d --directory -f --format --rows --start --stop
      --overwrite --whole --wav-volts -q --quiet --info --json --plot -h --help -V --version' -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi

  _filedir wfm
} &&
  complete -F _korvane_convert korvane-convert korvane-convert.exe
