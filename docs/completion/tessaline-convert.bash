# bash completion for tessaline-convert (printed by tessaline-convert --completion bash); needs the
# bash-completion package's helpers
_tessaline_convert()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --textures|--out-dir)
            _filedir -d
            return
            ;;
        --package)
            _filedir '@([pP][kK]3)'
            return
            ;;
        -o|--output)
            _filedir
            return
            ;;
        --report)
            _filedir '@([jJ][sS][oO][nN])'
            return
            ;;
        --texture)
            _filedir '@([bB][lL][pP]|[dD][dD][sS]|[bB][mM][pP]|[pP][nN][gG]|[tT][gG][aA]|[jJ][pP][gG]|[jJ][pP][eE][gG])'
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'md3 iqm' -- "$cur"))
            return
            ;;
        --sequences)
            COMPREPLY=($(compgen -W 'all' -- "$cur"))
            return
            ;;
        --team)
            COMPREPLY=($(compgen -W '0 1 2 3 4 5 6 7 8 9 10 11' -- "$cur"))
            return
            ;;
        --anim)
            COMPREPLY=($(compgen -W 'BOTH_DEATH1= BOTH_DEATH2= BOTH_DEATH3= TORSO_GESTURE= TORSO_ATTACK= TORSO_ATTACK2= TORSO_DROP= TORSO_RAISE= TORSO_STAND= TORSO_STAND2= LEGS_WALKCR= LEGS_WALK= LEGS_RUN= LEGS_BACK= LEGS_SWIM= LEGS_JUMP= LEGS_LAND= LEGS_JUMPB= LEGS_LANDB= LEGS_IDLE= LEGS_IDLECR= LEGS_TURN=' -- "$cur"))
            compopt -o nospace
            return
            ;;
        --sequence|--geosets|--shader|--scale|--height|--fps|--frame-budget|--min-fps|--memory-budget|--lod|--max-frames|--max-ratio|--tag|--player|--split-bones|-j|--jobs)
            :
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-h --help --version --info --json -o --output --sequence --geosets --shader --plain --game-ready --format --literal-pose --scale --height --fps --frame-budget --min-fps --fit-whole-model --memory-budget --lod --max-frames --max-ratio --sequences --tag --check --package --textures --team --player --split-bones --anim --texture --out-dir -j --jobs --report --replace --in-place --strict -q --quiet -v --verbose' -- "$cur"))
        return
    fi
    _filedir '@([mM][dD][xX]|[mM][dD][lL]|[mM][dD]3|[iI][qQ][mM])'
} &&
    complete -F _tessaline_convert tessaline-convert
