# fish completion for tessaline-convert (printed by tessaline-convert --completion fish)
# Folders, and the files whose names end in one of the endings (a regular expression's
# alternatives), in any letter case.
function __tessaline_convert_files --argument-names endings
    set -l found (complete -C "__fish_command_without_completions "(commandline -ct))
    string match -r -- '^.*/$' $found
    string match -ri --entire -- "\\.(?:$endings)\$" $found
end
complete -c tessaline-convert -f
complete -c tessaline-convert -s h -l help -d 'Print this help message and exit'
complete -c tessaline-convert -l version -d 'Display program version information and exit'
complete -c tessaline-convert -l info -d 'describe the model  its sequences, geosets and nodes'
complete -c tessaline-convert -l json -d 'with --info or --check  print the description or the findings as JSON'
complete -c tessaline-convert -s o -l output -r -F -d 'the MD3 file to write, - for standard output (default  INPUT with the'
complete -c tessaline-convert -l sequence -x -d 'the sequence to bake, by index or name (default  0)'
complete -c tessaline-convert -l geosets -x -d 'the geosets to export, e.g. 0,1,3 or 0-2,5 (default  all)'
complete -c tessaline-convert -l shader -x -d 'the shader name of every surface (default  none)'
complete -c tessaline-convert -l plain -d 'write the MD3 exactly as the desktop program s  Convert To MD3  does '
complete -c tessaline-convert -l game-ready -d 'the default  an MD3 that engines load, light and cull correctly,'
complete -c tessaline-convert -l literal-pose -d 'with --plain  pose every frame with the reference path (slower'
complete -c tessaline-convert -l scale -x -d 'multiply positions by S exactly (default  1, lowered to fit the MD3 s'
complete -c tessaline-convert -l height -x -d 'scale the standing pose to H units tall, counting what it draws (a'
complete -c tessaline-convert -l fps -x -d 'frames per second of each sequence (default  15)'
complete -c tessaline-convert -l frame-budget -x -d 'the most frames the file holds'
complete -c tessaline-convert -l min-fps -x -d 'the least rate the budgets thin a sequence to'
complete -c tessaline-convert -l fit-whole-model -d 'scale the whole model down until every sequence fits the MD3 s range,'
complete -c tessaline-convert -l memory-budget -x -d 'the model s share of the engine s hunk in MB while it loads, frames'
complete -c tessaline-convert -l lod -x -d 'read the geosets of level of detail N of a newer model (default  0,'
complete -c tessaline-convert -l max-frames -x -d 'refuse an output of more frames than N before writing anything'
complete -c tessaline-convert -l max-ratio -x -d 'refuse an MD3 more than R times as large as its model before writing'
complete -c tessaline-convert -l sequences -x -a 'all' -d 'the sequences to bake one after another,  all  or e.g. 0,2-4,Walk'
complete -c tessaline-convert -l tag -x -d 'name the tag of the attachment point ATTACHMENT (matched without stray'
complete -c tessaline-convert -l check -d 'check each MD3 INPUT for what engines refuse or get wrong'
complete -c tessaline-convert -l package -x -a '(__tessaline_convert_files pk3)' -d 'write a game package, the MD3 with its skin, shader script and'
complete -c tessaline-convert -l textures -x -a '(__fish_complete_directories (commandline -ct) "")' -d 'with --info or --package  a folder to look for the textures in before'
complete -c tessaline-convert -l team -x -a '0 1 2 3 4 5 6 7 8 9 10 11' -d 'with --info or --package  the player 0 to 11 whose team colour and'
complete -c tessaline-convert -l player -x -d 'with --package  write the model as the player model NAME'
complete -c tessaline-convert -l split-bones -x -d 'with --player  the bones at and below which the head and the upper'
complete -c tessaline-convert -l anim -x -a 'BOTH_DEATH1= BOTH_DEATH2= BOTH_DEATH3= TORSO_GESTURE= TORSO_ATTACK= TORSO_ATTACK2= TORSO_DROP= TORSO_RAISE= TORSO_STAND= TORSO_STAND2= LEGS_WALKCR= LEGS_WALK= LEGS_RUN= LEGS_BACK= LEGS_SWIM= LEGS_JUMP= LEGS_LAND= LEGS_JUMPB= LEGS_LANDB= LEGS_IDLE= LEGS_IDLECR= LEGS_TURN=' -d 'with --player  play the game animation GAME_ANIM (e.g. LEGS_RUN) with'
complete -c tessaline-convert -l texture -x -a '(__tessaline_convert_files "blp|dds|bmp|png|tga|jpg|jpeg")' -d 'convert the image IN (BLP, DDS, BMP, PNG, TGA or JPEG) to the PNG or'
complete -c tessaline-convert -l out-dir -x -a '(__fish_complete_directories (commandline -ct) "")' -d 'write the outputs under DIR, mirroring the inputs  paths (a folder s'
complete -c tessaline-convert -s j -l jobs -x -d 'convert N models at once (default  one per core, fewer when memory'
complete -c tessaline-convert -l report -x -a '(__tessaline_convert_files json)' -d 'write FILE.json describing every input  its status, the files written,'
complete -c tessaline-convert -l replace -d 'with --package DIR  replace a package of the same name that another'
complete -c tessaline-convert -l in-place -d 'overwrite an existing file where it stands when its folder allows no'
complete -c tessaline-convert -l strict -d 'fail (exit 7) on warnings that mean lost data  input cut short,'
complete -c tessaline-convert -s q -l quiet -d 'print errors only'
complete -c tessaline-convert -s v -l verbose -d 'say more  the job count, and in a batch each file written, each model'
complete -c tessaline-convert -a '(__tessaline_convert_files "mdx|mdl|md3")'
