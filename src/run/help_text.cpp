/*
 * Returns the two fixed texts of the command line by value, with no state and no input, so that
 * they can be asked for in any order and as often as wanted. The usage text is one literal held
 * here in full; the version text is put together elsewhere and only given the program's name here.
 * Nothing ties the usage text to the code that reads the options: its defaults, ranges and exit
 * statuses are typed out as prose, so a change to any of them has to be repeated here by hand, and
 * the compiler will not notice one that was forgotten.
 */
#include "run/help_text.h"

#include "system/build_commit.h"

namespace orbiform {

// The literal is raw, so what stands between its parentheses is printed as it is: indentation
// counts, a backslash would escape nothing, and a comment put inside would appear in the help.
// Quotation marks need no escape, as around "Program aborted!", but a closing parenthesis directly
// followed by one would end the literal early. "Usage" follows the opening parenthesis at once
// because a line break there would print an empty first line; the closing one has a line to itself
// so that the last line keeps its line end. The lines stay below 80 columns, the narrowest
// terminal the text itself names.
std::string helpText() {
  return R"(Usage: orbiform [OPTION]...
Build a polygon mesh of a sphere and save it as the world file DAZAZOVO.WLD in
the current directory, showing every vertex in two views as it is computed.

The four answers are asked for at their prompts unless an option gives them.
A given answer is shown after its prompt and checked exactly as a typed one;
an empty one takes the default, as an empty typed answer does.
      --radius=VALUE     the sphere's radius in output units, greater than 0
                           (default 127): the precision value's answer
      --precision=VALUE  the same as --radius
      --longitude=COUNT  lines of longitude (meridians), whole, 3 or more
                           (default 30)
      --latitude=COUNT   lines of latitude (bands from pole to pole), whole,
                           1 or more (default: half the lines of longitude)
      --type=TYPE        output type: 1 whole numbers, 2 float, 3 double,
                           4 long double (default 1)

      --output=PATH      save the world file as PATH instead; an earlier file
                           is replaced only by a complete new one; - is
                           standard output (the screen's texts then go to
                           standard error)
      --keep             keep whatever holds the file's name: the run is
                           refused (status 2) if anything is there, and the
                           save if something takes the name meanwhile
      --to=FORMAT        wld, obj, ply, stl, glb or gltf: the file's format,
                           whatever PATH's name; a PATH ending in .obj, .ply,
                           .stl, .glb or .gltf (any case) names it too, any
                           other the world file (not .3mf, .fbx, .obj.gz...)
      --triangles        each band's four-sided polygon as two triangles (the
                           caps are triangles already)
      --up=y|z           y: Y up for OBJ, PLY and STL, (x, y, z) written as
                           (x, z, -y); glTF is always Y up
      --normals          exact unit normals in OBJ, PLY and glTF
      --binary           binary little-endian PLY
      --uv               texture coordinates in OBJ, PLY and glTF, for an
                           equirectangular image (north at its top, east to
                           the right); glTF gets a plain material
      --image=IMAGE      the map itself, a PNG or JPEG (implies --uv):
                           inside a glTF, in NAME.mtl beside an OBJ, named
                           by PLY's TextureFile comment

The shape, for every output (in the mesh's own axes, Z up, before --up=y):
      --zone=SOUTH,NORTH the latitudes from -90 to 90 that the lines of
                           latitude divide; north is 0,90 and south -90,0
      --sector=WEST,EAST the longitudes from -180 to 180 that the lines of
                           longitude divide, as the texture's map has them (0
                           on -Y, 90 east on +X); WEST > EAST crosses +-180
      --scale=X,Y,Z      each coordinate times its factor, each greater than 0
      --centre=X,Y,Z     added to every point after the scale (or --center)
      --closed           every cut closed by flat faces, for printing

The front end: the window when standard input is a terminal, DISPLAY or
WAYLAND_DISPLAY names a display and a window opens; else the terminal, when
standard input and output are a terminal of at least 80x24 (TERM set and not
dumb, a UTF-8 locale); else the text stream (the screen's texts on standard
output, answers from standard input), as for any pipe or file on standard
input. A front end asked for that cannot start ends the run with status 2.
      --window           the window
      --terminal         the terminal: the screen in colour, the views in
                           braille (no colours when NO_COLOR is set)
      --text             the text stream, as in pipes and scripts
      --desktop          as started from the desktop's menu: the window, with
                           the file saved in the home folder; a PATH given
                           takes the next free number (sphere-001.glb), so
                           that no earlier file is replaced

  -h, --help             display this help and exit
  -V, --version          output version information and exit

Exit status:
  0    the file was saved
  1    a value was rejected, or the input ended or failed at a prompt
       ("Program aborted!", and a line on standard error that says why)
  2    the file could not be saved, or the front end asked for cannot start
  64   the command line was not understood
  128+N  interrupted by signal N (130 for Ctrl-C or a closed window)

Full documentation: man orbiform
)";
}

// The call with a name picks the overload that comes in through system/build_commit.h; this
// function takes no argument, so it cannot call itself. It passes the result on unchanged, so the
// line end that the header promises has to come from that overload.
std::string versionText() {
  return versionText("orbiform");
}

}  // namespace orbiform
