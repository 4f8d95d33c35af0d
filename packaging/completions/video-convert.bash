# bash completion for video-convert                    -*- shell-script -*-

_video_convert() {
    local cur prev
    _init_completion -s || return

    case $prev in
        --profile | --show-profile)
            COMPREPLY=($(compgen -W "$(video-convert --list-profiles 2>/dev/null | cut -d' ' -f1)" -- "$cur"))
            return ;;
        --output-folder)
            _filedir -d
            return ;;
        -o | --output)
            _filedir
            return ;;
        --quality)
            COMPREPLY=($(compgen -W "auto high standard small bitrate" -- "$cur"))
            return ;;
        --watermark)
            _filedir '@(png|jpg|jpeg|bmp|gif|PNG|JPG|JPEG|BMP|GIF)'
            return ;;
        --jobs)
            COMPREPLY=($(compgen -W "auto $(seq 1 "$(nproc 2>/dev/null || echo 4)")" -- "$cur"))
            return ;;
        --resize)
            COMPREPLY=($(compgen -W "auto stretch cut fit" -- "$cur"))
            return ;;
        --aspect)
            COMPREPLY=($(compgen -W "auto 4:3 16:9" -- "$cur"))
            return ;;
        --rotate)
            COMPREPLY=($(compgen -W "auto 0 90 180 270" -- "$cur"))
            return ;;
        --flip)
            COMPREPLY=($(compgen -W "auto none vertical horizontal" -- "$cur"))
            return ;;
        --audio-tracks)
            COMPREPLY=($(compgen -W "default all" -- "$cur"))
            return ;;
        --subtitles)
            COMPREPLY=($(compgen -W "auto keep none burn:1 burn:2" -- "$cur"))
            return ;;
        --subtitle-file)
            _filedir '@(srt|ass|ssa|vtt|SRT|ASS|SSA|VTT)'
            return ;;
        --channels)
            COMPREPLY=($(compgen -W "auto mono stereo" -- "$cur"))
            return ;;
        --sample-rate)
            COMPREPLY=($(compgen -W "auto 8000 11025 22050 44100" -- "$cur"))
            return ;;
        --position)
            COMPREPLY=($(compgen -W "left-top left-center left-bottom center-top center-center center-bottom right-top right-center right-bottom" -- "$cur"))
            return ;;
        --encoder | --size | --video-bitrate | --fps | --audio-encoder | --audio-bitrate | --margin | --scale | --clip | --name)
            # Free values or lists that depend on the profile (--show-profile NAME shows them).
            return ;;
    esac

    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--profile --output-folder --output --name --overwrite --no-clobber --clip --encoder --size --resize --video-bitrate
            --quality --fps --aspect --rotate --flip --watermark --position --margin --scale --audio-encoder
            --audio-bitrate --sample-rate --channels --audio-tracks --subtitles --forced-subtitles --subtitle-file --dry-run --quiet --null --json --jobs --list-profiles --show-profile
            --help --version" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir
} &&
    complete -F _video_convert video-convert
