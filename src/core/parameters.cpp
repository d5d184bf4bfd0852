/*
 * Keeps the program's settings as plain globals in namespace par, with a table whose rows tie a
 * typed name to the variable's address, kind, default and accepted range. A typed word is looked
 * up among the rows that share its first character. set_parameter takes the first row that matches
 * and writes only after its checks pass, then updates the variables coupled to that row.
 * show_parameters prints the matching rows and also serves queries, by silencing the output for
 * the length of the call. initialize_parameters puts the table's defaults back without those
 * checks or couplings. The par and init commands reach all this once register_parameter_commands
 * has run.
 */
#include "core/parameters.h"

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"

namespace par {
// The values given here are those the program starts with, while init restores the defaults
// written in the table, so the two must agree: k is 1000 in both places. The type must also suit
// the row's kind, because the table keeps a bare address and the kind alone decides whether it is
// read as an int, a double or a PackedColour.
int PanicAllow = 0;
int link = 0;
int i = 0;
int j = 0;
int k = 1000;
int poly = 0;
int nbeads = 0;
int ncomps = 0;
int npoly = 0;
int cpoly = 0;
int dpoly = 0;
double nscale = 1.0;
// The underscore is there because new is a C++ keyword; the word users type is the table's "new".
// try_ below follows the same rule.
int new_ = 1;
double par0 = 0.0;
double par1 = 0.0;
double par2 = 0.0;
double par3 = 0.0;
double par4 = 0.0;
double par5 = 0.0;
double par6 = 0.0;
double par7 = 0.0;
double par8 = 0.0;
double par9 = 0.0;
double bgtrans = 0.0;
int maxsplit = 100000;
double bezcpp = 0.66666666;
int duc = 0;
int Debug = 0;
int verbose = 1;
// print_message looks at this after writing to record_file, so a nonzero value stops the echo
// file, the capture, the start-up log and the screen, but not the record. show_parameters raises
// it for a while to read a value without showing it.
int silent = 0;
// The namespace keeps this variable apart from the POSIX function close; link and open are in the
// same position. Code outside the namespace has to write par::close to mean the setting.
double close = 0.12;
double max_dr = 0.1;
double minsplitfactor = 2.0;
int dbfail = 10;
int dbmin = 5;
int mxbx = 20000;
int dstep = 1;
int anchor = 0;
int ancauto = 1;
double ancmag = 1.0;
int rc_on_reset = 0;
int thermalforce = 0;
double thfstrength = 0.01;
int amechforce = 0;
int aelecforce = 0;
double amfpower = 2.0;
int mechforce = 1;
int elecforce = 1;
int bendforce = 0;
int extforce = 0;
int velforce = 0;
int tanforce = 0;
double tanmag = 0.1;
double aelmag = 0.1;
int drag = 0;
double dragmag = 1.0;
double velmag = 0.1;
int endforce = 0;
int symmforce = 0;
double syfmag = 1.0;
double sytmag = 1.0;
double syrmag = 1.0;
double power = 5.0;
double charge = 15.0;
double tinc = 15.0;
double hooke = 1.0;
double pmag = 10000.0;
int pupmode = 2;
double bencon = 1.0;
double bangle = 30.0;
double flashpoint = 40000.0;
double fps = 0.0;
int gravity = 0;
double grastrength = 0.01;
double cthin = 0.06;
double cfat = 0.9;
// Setting cyl-rad copies its value to cradius and sradius. The copy goes one way: setting either
// of those leaves cyl_rad as it was, so the three may differ.
double cyl_rad = 0.9;
double cradius = 0.1;
double sradius = 0.9;
int scmode = 2;
int ccmode = 2;
// bead_radius and bradius are two names for one setting: set_parameter writes both whichever was
// given. Code that assigns one of them directly has to assign the other as well.
double bead_radius = 0.18;
double bradius = 0.18;
double cluster_radius = 0.4;
int hbeads = 0;
int interrupt = 0;
int nsegments = 12;
int ncurve = 3;
// scale and vscale are kept equal by set_parameter in the same way, and their defaults are equal,
// so init does not part them.
double scale = 0.35;
double vscale = 0.35;
double trx = 0.0;
double try_ = 0.0;
double trz = 0.0;
double delta = 0.1;
int Drawing = 1;
int afflag = 0;
double afsize = 10.0;
int afcentre = 0;
int aftwist = 0;
int vcn = 0;
double vcphi = 0.0;
double vcA = 0.5;
double broff = 0.1;
int itsave = 0;
int itstuck = 0;
int ittarget = 2000000000;
int iteration = 0;
double rnoffset = 10.0;
double rnscale = 0.05;
double hstart = 33.0;
double hincr = 120.0;
double saturation = 1.0;
double value = 1.0;
int auto_colour = 1;
int str_vm = 0;
int savlow = 0;
int savhigh = 1000000000;
int savimprove = 0;
double savenergy = 0.0;
int clas = 0;
// The one setting of kind Colour. It is listed in hexadecimal and never reported as a number to a
// query.
PackedColour background = 0x444444u;
double aspect = 1.0;
int stusplit = 0;
double stuthresh = 0.15;
double D_chain = 10.0;
double d_chain = 0.75;
double alpha = 0.4;
double dofx = 0.0;
double dofy = 0.0;
double dofz = 0.0;
int dbpos = 0;
int alert_boxes = 1;
int shadows = 0;
int animal = 0;
// The typed names of this group begin with a digit ("4dw"), which a C++ identifier cannot, hence
// the p in front. Messages and the list of settings open to untrusted lines use the form without
// the p.
double p4dw = 10.0;
double p4deye = 40.0;
int p4dsl = 0;
int p4dss = 30;
double p4dspangle = 0.0;
int p4dvalue = 0;
double p4dvdepth = 0.0;
double p4dv0 = 0.5;
double p4dv1 = 0.2;
// Untrusted lines may set this, except to kWireFrameExportStyle, which set_parameter refuses them
// because that style writes a file.
int p4dsm = 1;
int p4dscm = 2;
double p4dhue = 0.0;
double p4dsat = 0.8;
double p4dhmult = 1.0;
double psterase = -1.0;
double pshollow = 0.0;
double pserase = 2.0;
double pslinewidth = 1.0;
int pszinfo = 0;
double psc_pos = 0.0;
int psclusters = 0;
double psxpos = 0.0;
int psxing = 0;
double pssdl = 0.2;
double psshade = -1.02;
double psscale = -1.02;
double psmargin = 0.0;
int psN = 4;
int psM = 4;
int psinfo = 0;
double psbwidth = 50.0;
double psfscale = 11.0;
double psnrotate = 0.0;
int psmode = 40;
int nmnum = 0;
int nmsb = 0;
int nmsp = 0;
int psbackface = 1;
int pssort = 1;
int pspersp = 1;  // the PostScript picture follows the window's perspective
int psold = 0;
int Auto_draw = 1;
int lxnseg = 40;
int lxncurve = 10;
int chnseg = 7;
int chncur = 1;
int par_Npoly = 0;
int fasttrack = 0;
double ascale = 0.005;
double fscale = 10.0;
int N_torus = 80;
double R_torus = 8.25;
double d_torus = 2.75;
double phi_torus = 0.0;
double rot_torus = 0.0;
int roisize = 0;
double roidecay = 0.7;
int drecaps = 3;
int grmode = 1;
int grradials = 4;
int grmajor = 4;
int grminor = 5;
double grsize = 10.0;
double grlwidth = 1.0;
double zoosize = 8.0;
double zooborder = 0.1;
double zoocyl = 0.06;
int zvareset = 1;
double spring_length = 1.4;
double cent_potential = 0.0;
double bsm = 3.0;
double bsi = 0.25;
double pgsize = 12.0;
int open = 0;
double jthresh = 2000000000.0;
double zforce = 0.0;
double Kzforce = 0.1;
double fmax = 0.0;
double spstr = 0.2;
int drwksp = 0;
int bezplane = 0;
double fov = 60.0;
double v_dist = 8.0;
int f_d_coupled = 0;
int atw = 0;
int match = 0;
// Cleared whenever twist is set successfully, so a line that sets both must set itw after twist.
int itw = 0;
double weight = 1.0;
double twist = 0.0;
double twdefault = 0.0;
int twalign = 0;
double best_twist = 0.0;
double test_twist = 0.0;
int smart = 1;
int badEPSF = 0;
int fixcofm = 0;
int sformat = 0;
double tbgain = 1.0;
double tgvas = 2.0;
int tgas = 1;
double tgspace = 0.6;
double tgfuzz = -0.001;
double tg1offset = 2.0;
double tgzlow = -0.6;
double tgzhigh = 0.6;
int label_mode = 0;
int redux = 0;
double aastereo = 18.0;
int memolast = 1;
int wall = 0;
double walvalue = -10.0;
int walindex = 1;
int tsn = 0;
int tsba = 0;
int tsbb = 0;
double gamma = 1.0;
double glow = 0.0;
double bgvalue = 0.0;
double frame = 0.0;
double fr_incr = 1.0;
int popview = 0;
int fralert = 0;
// Set to 1 by set_parameter each time label-mode is stored, even when the value is the one it had.
int dirty = 1;
int locdirty = 1;
int fredisplay = 0;
int noclobber = 0;
double psfudge = 0.05;
int xsize = 0;
int ysize = 0;
int svdate = 0;
int panic = 102;
// The memory the undo snapshots may take, in mebibytes (the latest is kept whatever its size).
double undomem = 64.0;
// HVA, HVB and HVC can be set by name but are left out of listings and queries. HVA also drives
// graph_mode, which follows it when it is set through set_parameter; assigning the variable alone
// does not switch the mode.
int HVA = 0;
double HVB = 0.0;
double HVC = 0.0;
}  // namespace par

// 1 only while par without arguments lists the whole table, and 0 again when that listing is done.
int parameter_listing = 0;
// Receives the value that the par command last reported. A toggle leaves it alone, since
// show_parameters returns before writing it.
double scratch_word_value = 0.0;

// The names must be spelt exactly as in the table, since untrusted_may_set compares whole strings:
// "4dw" opens that setting, "p4dw" would open nothing. A new parameter stays closed to untrusted
// lines until it is added here. The nullptr at the end stops the loop that reads the list and must
// stay last.
const char* const kUntrustedSettableParameters[] = {
    // the view: tubes, beads, colours, scale and position, the camera, grids, stereo, 4-D views
    "nscale", "bezcpp", "flashpoint", "scmode", "ccmode", "cluster-radius", "hbeads", "vcn", "vcphi", "vcA", "broff",
    "rnoffset", "rnscale", "hstart", "hincr", "saturation", "value", "auto-colour", "background", "bgtrans", "aspect",
    "shadows", "par-Npoly", "ascale", "fscale", "grmode", "grradials", "grmajor", "grminor", "grsize", "grlwidth",
    "fmax", "fov", "v-dist", "f-d-coupled", "match", "twalign", "tbgain", "aastereo", "cthin", "cfat", "cyl-rad",
    "cradius", "sradius", "bead-radius", "bradius", "nsegments", "ncurve", "lxnseg", "lxncurve", "chnseg", "chncur",
    "scale", "vscale", "trx", "try", "trz", "label-mode", "gamma", "glow", "zoosize", "zooborder", "zoocyl", "4dw",
    "4deye", "4dsl", "4dss", "4dspangle", "4dvalue", "4dvdepth", "4dv0", "4dv1", "4dsm", "4dscm", "4dhue", "4dsat",
    "4dhmult",
    // the link: its constructions, splitting, twist, and the forces and settings of its relaxation
    "new", "close", "maxsplit", "minsplitfactor", "stuthresh", "stusplit", "twist", "itw", "atw", "open", "clas",
    "D-chain", "d-chain", "alpha", "dofx", "dofy", "dofz", "N-torus", "R-torus", "d-torus", "phi-torus", "rot-torus",
    "roisize", "roidecay", "jthresh", "bgvalue", "zvareset", "max-dr", "dbmin", "mxbx", "dstep", "anchor", "ancauto",
    "ancmag", "thermalforce", "thfstrength", "amechforce", "aelecforce", "amfpower", "mechforce", "elecforce",
    "bendforce", "extforce", "velforce", "tanforce", "tanmag", "aelmag", "drag", "dragmag", "velmag", "endforce",
    "symmforce", "syfmag", "sytmag", "syrmag", "power", "charge", "tinc", "hooke", "pmag", "pupmode", "bencon",
    "bangle", "gravity", "grastrength", "spring-length", "cent-potential", "wall", "walvalue", "walindex", "fixcofm",
    "zforce", "Kzforce", "spstr", "bsm", "bsi", "pgsize", "drwksp", "tsn", "tsba", "tsbb",
    // tangles
    "tgvas", "tgas", "tgspace", "tgfuzz", "tg1offset", "tgzlow", "tgzhigh", nullptr};

namespace {
// Infinity as a limit lets every finite number pass the ordinary comparisons, so an open end needs
// no flag of its own. parameter_range_text recognises it with isinf and leaves that end out of the
// message.
constexpr double kEndless = std::numeric_limits<double>::infinity();
// The ranges of the table's rows: every value, least or more, least to most, above least.
constexpr ParameterRange kAny{-kEndless, kEndless, false};
// The least value itself is accepted: from(2) for nsegments takes 2 and refuses 1.
constexpr ParameterRange from(double least) { return {least, kEndless, false}; }
// Both ends are accepted: within(0, 199) for psmode takes 0 and 199 and refuses 200.
constexpr ParameterRange within(double least, double most) { return {least, most, false}; }
// Only the lower end is excluded, for values such as a scale or a step where 0 cannot be used.
// above(0, 179) for fov refuses 0 but takes 0.5 and 179.
constexpr ParameterRange above(double least, double most = kEndless) { return {least, most, true}; }

// Each row's range is what its readers can use: counts and sizes are not negative, the tube's
// segments and rings are those a tube can have (the drawing brings larger ones down to its
// limits and says so), scales and steps are above 0, and modes are those that are drawn or
// written (a PostScript mode from 100 up is a rendering idea read from the resources). Flags,
// registers, positions, angles and strengths take any value, as do the settings no part reads
// and those whose readers treat each value on their own (a save format, a wall kind).
ParameterEntry table[] = {
    {"PanicAllow", ParamKind::FlagTrueFalse, &par::PanicAllow, 0, kAny},
    {"link", ParamKind::Integer, &par::link, 0, kAny},
    {"i", ParamKind::Integer, &par::i, 0, kAny},
    {"j", ParamKind::Integer, &par::j, 0, kAny},
    {"k", ParamKind::Integer, &par::k, 1000, kAny},
    {"poly", ParamKind::Integer, &par::poly, 0, kAny},
    {"nbeads", ParamKind::Integer, &par::nbeads, 0, kAny},
    {"ncomps", ParamKind::Integer, &par::ncomps, 0, kAny},
    {"npoly", ParamKind::Integer, &par::npoly, 0, kAny},
    {"cpoly", ParamKind::FlagTrueFalse, &par::cpoly, 0, kAny},
    {"dpoly", ParamKind::FlagTrueFalse, &par::dpoly, 0, kAny},
    {"nscale", ParamKind::Real, &par::nscale, 1.0, kAny},
    {"new", ParamKind::FlagTrueFalse, &par::new_, 1, kAny},
    {"par0", ParamKind::Real, &par::par0, 0.0, kAny},
    {"par1", ParamKind::Real, &par::par1, 0.0, kAny},
    {"par2", ParamKind::Real, &par::par2, 0.0, kAny},
    {"par3", ParamKind::Real, &par::par3, 0.0, kAny},
    {"par4", ParamKind::Real, &par::par4, 0.0, kAny},
    {"par5", ParamKind::Real, &par::par5, 0.0, kAny},
    {"par6", ParamKind::Real, &par::par6, 0.0, kAny},
    {"par7", ParamKind::Real, &par::par7, 0.0, kAny},
    {"par8", ParamKind::Real, &par::par8, 0.0, kAny},
    {"par9", ParamKind::Real, &par::par9, 0.0, kAny},
    {"bgtrans", ParamKind::Real, &par::bgtrans, 0.0, kAny},
    {"maxsplit", ParamKind::Integer, &par::maxsplit, 100000, from(0)},
    {"bezcpp", ParamKind::Real, &par::bezcpp, 0.66666666, kAny},
    {"duc", ParamKind::FlagTrueFalse, &par::duc, 0, kAny},
    {"Debug", ParamKind::FlagOnOff, &par::Debug, 0, kAny},
    {"verbose", ParamKind::Integer, &par::verbose, 1, kAny},
    {"silent", ParamKind::FlagTrueFalse, &par::silent, 0, kAny},
    {"close", ParamKind::Real, &par::close, 0.12, from(0)},
    {"max-dr", ParamKind::Real, &par::max_dr, 0.1, above(0)},
    {"minsplitfactor", ParamKind::Real, &par::minsplitfactor, 2.0, from(0)},
    {"dbfail", ParamKind::Integer, &par::dbfail, 10, kAny},
    {"dbmin", ParamKind::Integer, &par::dbmin, 5, from(1)},
    {"mxbx", ParamKind::Integer, &par::mxbx, 20000, from(0)},
    {"dstep", ParamKind::Integer, &par::dstep, 1, kAny},
    {"anchor", ParamKind::FlagTrueFalse, &par::anchor, 0, kAny},
    {"ancauto", ParamKind::FlagTrueFalse, &par::ancauto, 1, kAny},
    {"ancmag", ParamKind::Real, &par::ancmag, 1.0, kAny},
    {"rc-on-reset", ParamKind::FlagTrueFalse, &par::rc_on_reset, 0, kAny},
    {"thermalforce", ParamKind::FlagOnOff, &par::thermalforce, 0, kAny},
    {"thfstrength", ParamKind::Real, &par::thfstrength, 0.01, kAny},
    {"amechforce", ParamKind::FlagOnOff, &par::amechforce, 0, kAny},
    {"aelecforce", ParamKind::FlagOnOff, &par::aelecforce, 0, kAny},
    {"amfpower", ParamKind::Real, &par::amfpower, 2.0, kAny},
    {"mechforce", ParamKind::FlagOnOff, &par::mechforce, 1, kAny},
    {"elecforce", ParamKind::FlagOnOff, &par::elecforce, 1, kAny},
    {"bendforce", ParamKind::FlagOnOff, &par::bendforce, 0, kAny},
    {"extforce", ParamKind::FlagOnOff, &par::extforce, 0, kAny},
    {"velforce", ParamKind::FlagOnOff, &par::velforce, 0, kAny},
    {"tanforce", ParamKind::FlagOnOff, &par::tanforce, 0, kAny},
    {"tanmag", ParamKind::Real, &par::tanmag, 0.1, kAny},
    {"aelmag", ParamKind::Real, &par::aelmag, 0.1, kAny},
    {"drag", ParamKind::FlagOnOff, &par::drag, 0, kAny},
    {"dragmag", ParamKind::Real, &par::dragmag, 1.0, kAny},
    {"velmag", ParamKind::Real, &par::velmag, 0.1, kAny},
    {"endforce", ParamKind::FlagOnOff, &par::endforce, 0, kAny},
    {"symmforce", ParamKind::FlagOnOff, &par::symmforce, 0, kAny},
    {"syfmag", ParamKind::Real, &par::syfmag, 1.0, kAny},
    {"sytmag", ParamKind::Real, &par::sytmag, 1.0, kAny},
    {"syrmag", ParamKind::Real, &par::syrmag, 1.0, kAny},
    {"power", ParamKind::Real, &par::power, 5.0, kAny},
    {"charge", ParamKind::Real, &par::charge, 15.0, kAny},
    {"tinc", ParamKind::Real, &par::tinc, 15.0, above(0)},
    {"hooke", ParamKind::Real, &par::hooke, 1.0, kAny},
    {"pmag", ParamKind::Real, &par::pmag, 10000.0, kAny},
    {"pupmode", ParamKind::Integer, &par::pupmode, 2, kAny},
    {"bencon", ParamKind::Real, &par::bencon, 1.0, kAny},
    {"bangle", ParamKind::Real, &par::bangle, 30.0, within(0, 180)},
    {"flashpoint", ParamKind::Real, &par::flashpoint, 40000.0, kAny},
    {"fps", ParamKind::Real, &par::fps, 0.0, kAny},
    {"gravity", ParamKind::FlagOnOff, &par::gravity, 0, kAny},
    {"grastrength", ParamKind::Real, &par::grastrength, 0.01, kAny},
    {"cthin", ParamKind::Real, &par::cthin, 0.06, from(0)},
    {"cfat", ParamKind::Real, &par::cfat, 0.9, from(0)},
    {"cyl-rad", ParamKind::Real, &par::cyl_rad, 0.9, from(0)},
    {"cradius", ParamKind::Real, &par::cradius, 0.1, from(0)},
    {"sradius", ParamKind::Real, &par::sradius, 0.9, from(0)},
    {"scmode", ParamKind::Integer, &par::scmode, 2, kAny},
    {"ccmode", ParamKind::Integer, &par::ccmode, 2, kAny},
    {"bead-radius", ParamKind::Real, &par::bead_radius, 0.18, from(0)},
    {"bradius", ParamKind::Real, &par::bradius, 0.18, from(0)},
    {"cluster-radius", ParamKind::Real, &par::cluster_radius, 0.4, from(0)},
    {"hbeads", ParamKind::FlagTrueFalse, &par::hbeads, 0, kAny},
    {"interrupt", ParamKind::FlagOnOff, &par::interrupt, 0, kAny},
    {"nsegments", ParamKind::Integer, &par::nsegments, 12, from(2)},
    {"ncurve", ParamKind::Integer, &par::ncurve, 3, from(1)},
    {"scale", ParamKind::Real, &par::scale, 0.35, above(0)},
    {"vscale", ParamKind::Real, &par::vscale, 0.35, above(0)},
    {"trx", ParamKind::Real, &par::trx, 0.0, kAny},
    {"try", ParamKind::Real, &par::try_, 0.0, kAny},
    {"trz", ParamKind::Real, &par::trz, 0.0, kAny},
    {"delta", ParamKind::Real, &par::delta, 0.1, kAny},
    {"Drawing", ParamKind::FlagOnOff, &par::Drawing, 1, kAny},
    {"afflag", ParamKind::FlagOnOff, &par::afflag, 0, kAny},
    {"afsize", ParamKind::Real, &par::afsize, 10.0, above(0)},
    {"afcentre", ParamKind::FlagOnOff, &par::afcentre, 0, kAny},
    {"aftwist", ParamKind::FlagOnOff, &par::aftwist, 0, kAny},
    {"vcn", ParamKind::Integer, &par::vcn, 0, kAny},
    {"vcphi", ParamKind::Real, &par::vcphi, 0.0, kAny},
    {"vcA", ParamKind::Real, &par::vcA, 0.5, kAny},
    {"broff", ParamKind::Real, &par::broff, 0.1, kAny},
    {"itsave", ParamKind::FlagTrueFalse, &par::itsave, 0, kAny},
    {"itstuck", ParamKind::Integer, &par::itstuck, 0, from(0)},
    {"ittarget", ParamKind::Integer, &par::ittarget, 2000000000, kAny},
    {"iteration", ParamKind::Integer, &par::iteration, 0, kAny},
    {"rnoffset", ParamKind::Real, &par::rnoffset, 10.0, kAny},
    {"rnscale", ParamKind::Real, &par::rnscale, 0.05, kAny},
    {"hstart", ParamKind::Real, &par::hstart, 33.0, kAny},
    {"hincr", ParamKind::Real, &par::hincr, 120.0, kAny},
    {"saturation", ParamKind::Real, &par::saturation, 1.0, within(0, 1)},
    {"value", ParamKind::Real, &par::value, 1.0, from(0)},
    {"auto-colour", ParamKind::FlagOnOff, &par::auto_colour, 1, kAny},
    {"str-vm", ParamKind::FlagTrueFalse, &par::str_vm, 0, kAny},
    {"savlow", ParamKind::Integer, &par::savlow, 0, from(0)},
    {"savhigh", ParamKind::Integer, &par::savhigh, 1000000000, from(0)},
    {"savimprove", ParamKind::Integer, &par::savimprove, 0, within(0, 2)},
    {"savenergy", ParamKind::Real, &par::savenergy, 0.0, kAny},
    {"clas", ParamKind::FlagTrueFalse, &par::clas, 0, kAny},
    {"background", ParamKind::Colour, &par::background, 0x444444u, kAny},
    {"aspect", ParamKind::Real, &par::aspect, 1.0, above(0)},
    {"stusplit", ParamKind::Integer, &par::stusplit, 0, from(0)},
    {"stuthresh", ParamKind::Real, &par::stuthresh, 0.15, kAny},
    {"D-chain", ParamKind::Real, &par::D_chain, 10.0, above(0)},
    {"d-chain", ParamKind::Real, &par::d_chain, 0.75, kAny},
    {"alpha", ParamKind::Real, &par::alpha, 0.4, kAny},
    {"dofx", ParamKind::Real, &par::dofx, 0.0, kAny},
    {"dofy", ParamKind::Real, &par::dofy, 0.0, kAny},
    {"dofz", ParamKind::Real, &par::dofz, 0.0, kAny},
    {"dbpos", ParamKind::Integer, &par::dbpos, 0, kAny},
    {"alert-boxes", ParamKind::FlagOnOff, &par::alert_boxes, 1, kAny},
    {"shadows", ParamKind::FlagOnOff, &par::shadows, 0, kAny},
    {"animal", ParamKind::FlagTrueFalse, &par::animal, 0, kAny},
    {"4dw", ParamKind::Real, &par::p4dw, 10.0, kAny},
    {"4deye", ParamKind::Real, &par::p4deye, 40.0, kAny},
    {"4dsl", ParamKind::Integer, &par::p4dsl, 0, within(0, 2)},
    {"4dss", ParamKind::Integer, &par::p4dss, 30, kAny},
    {"4dspangle", ParamKind::Real, &par::p4dspangle, 0.0, kAny},
    {"4dvalue", ParamKind::Integer, &par::p4dvalue, 0, kAny},
    {"4dvdepth", ParamKind::Real, &par::p4dvdepth, 0.0, kAny},
    {"4dv0", ParamKind::Real, &par::p4dv0, 0.5, kAny},
    {"4dv1", ParamKind::Real, &par::p4dv1, 0.2, kAny},
    {"4dsm", ParamKind::Integer, &par::p4dsm, 1, kAny},
    {"4dscm", ParamKind::Integer, &par::p4dscm, 2, kAny},
    {"4dhue", ParamKind::Real, &par::p4dhue, 0.0, kAny},
    {"4dsat", ParamKind::Real, &par::p4dsat, 0.8, within(0, 1)},
    {"4dhmult", ParamKind::Real, &par::p4dhmult, 1.0, kAny},
    {"psterase", ParamKind::Real, &par::psterase, -1.0, kAny},
    {"pshollow", ParamKind::Real, &par::pshollow, 0.0, kAny},
    {"pserase", ParamKind::Real, &par::pserase, 2.0, from(0)},
    {"pslinewidth", ParamKind::Real, &par::pslinewidth, 1.0, kAny},
    {"pszinfo", ParamKind::FlagTrueFalse, &par::pszinfo, 0, kAny},
    {"psc-pos", ParamKind::Real, &par::psc_pos, 0.0, kAny},
    {"psclusters", ParamKind::FlagTrueFalse, &par::psclusters, 0, kAny},
    {"psxpos", ParamKind::Real, &par::psxpos, 0.0, kAny},
    {"psxing", ParamKind::Integer, &par::psxing, 0, kAny},
    {"pssdl", ParamKind::Real, &par::pssdl, 0.2, kAny},
    {"psshade", ParamKind::Real, &par::psshade, -1.02, kAny},
    {"psscale", ParamKind::Real, &par::psscale, -1.02, kAny},
    {"psmargin", ParamKind::Real, &par::psmargin, 0.0, from(0)},
    {"psN", ParamKind::Integer, &par::psN, 4, kAny},
    {"psM", ParamKind::Integer, &par::psM, 4, kAny},
    {"psinfo", ParamKind::FlagTrueFalse, &par::psinfo, 0, kAny},
    {"psbwidth", ParamKind::Real, &par::psbwidth, 50.0, kAny},
    {"psfscale", ParamKind::Real, &par::psfscale, 11.0, above(0)},
    {"psnrotate", ParamKind::Real, &par::psnrotate, 0.0, kAny},
    {"psmode", ParamKind::Integer, &par::psmode, 40, within(0, 199)},
    {"nmnum", ParamKind::Integer, &par::nmnum, 0, kAny},
    {"nmsb", ParamKind::Integer, &par::nmsb, 0, kAny},
    {"nmsp", ParamKind::Integer, &par::nmsp, 0, kAny},
    {"psbackface", ParamKind::FlagTrueFalse, &par::psbackface, 1, kAny},
    {"pssort", ParamKind::FlagTrueFalse, &par::pssort, 1, kAny},
    {"pspersp", ParamKind::FlagTrueFalse, &par::pspersp, 1, kAny},
    {"psold", ParamKind::FlagTrueFalse, &par::psold, 0, kAny},
    {"Auto-draw", ParamKind::FlagTrueFalse, &par::Auto_draw, 1, kAny},
    {"lxnseg", ParamKind::Integer, &par::lxnseg, 40, from(2)},
    {"lxncurve", ParamKind::Integer, &par::lxncurve, 10, from(1)},
    {"chnseg", ParamKind::Integer, &par::chnseg, 7, from(2)},
    {"chncur", ParamKind::Integer, &par::chncur, 1, from(1)},
    {"par-Npoly", ParamKind::Integer, &par::par_Npoly, 0, kAny},
    {"fasttrack", ParamKind::FlagOnOff, &par::fasttrack, 0, kAny},
    {"ascale", ParamKind::Real, &par::ascale, 0.005, kAny},
    {"fscale", ParamKind::Real, &par::fscale, 10.0, kAny},
    {"N-torus", ParamKind::Integer, &par::N_torus, 80, from(0)},
    {"R-torus", ParamKind::Real, &par::R_torus, 8.25, kAny},
    {"d-torus", ParamKind::Real, &par::d_torus, 2.75, kAny},
    {"phi-torus", ParamKind::Real, &par::phi_torus, 0.0, kAny},
    {"rot-torus", ParamKind::Real, &par::rot_torus, 0.0, kAny},
    {"roisize", ParamKind::Integer, &par::roisize, 0, from(0)},
    {"roidecay", ParamKind::Real, &par::roidecay, 0.7, kAny},
    {"drecaps", ParamKind::Integer, &par::drecaps, 3, kAny},
    {"grmode", ParamKind::Integer, &par::grmode, 1, within(0, 3)},
    {"grradials", ParamKind::Integer, &par::grradials, 4, kAny},
    {"grmajor", ParamKind::Integer, &par::grmajor, 4, kAny},
    {"grminor", ParamKind::Integer, &par::grminor, 5, kAny},
    {"grsize", ParamKind::Real, &par::grsize, 10.0, kAny},
    {"grlwidth", ParamKind::Real, &par::grlwidth, 1.0, above(0)},
    {"zoosize", ParamKind::Real, &par::zoosize, 8.0, kAny},
    {"zooborder", ParamKind::Real, &par::zooborder, 0.1, from(0)},
    {"zoocyl", ParamKind::Real, &par::zoocyl, 0.06, kAny},
    {"zvareset", ParamKind::FlagTrueFalse, &par::zvareset, 1, kAny},
    {"spring-length", ParamKind::Real, &par::spring_length, 1.4, from(0)},
    {"cent-potential", ParamKind::Real, &par::cent_potential, 0.0, kAny},
    {"bsm", ParamKind::Real, &par::bsm, 3.0, kAny},
    {"bsi", ParamKind::Real, &par::bsi, 0.25, kAny},
    {"pgsize", ParamKind::Real, &par::pgsize, 12.0, kAny},
    {"open", ParamKind::FlagTrueFalse, &par::open, 0, kAny},
    {"jthresh", ParamKind::Real, &par::jthresh, 2000000000.0, kAny},
    {"zforce", ParamKind::Real, &par::zforce, 0.0, kAny},
    {"Kzforce", ParamKind::Real, &par::Kzforce, 0.1, kAny},
    {"fmax", ParamKind::Real, &par::fmax, 0.0, kAny},
    {"spstr", ParamKind::Real, &par::spstr, 0.2, kAny},
    {"drwksp", ParamKind::FlagOnOff, &par::drwksp, 0, kAny},
    {"bezplane", ParamKind::FlagTrueFalse, &par::bezplane, 0, kAny},
    {"fov", ParamKind::Real, &par::fov, 60.0, above(0, 179)},
    {"v-dist", ParamKind::Real, &par::v_dist, 8.0, above(0)},
    {"f-d-coupled", ParamKind::FlagTrueFalse, &par::f_d_coupled, 0, kAny},
    {"atw", ParamKind::FlagTrueFalse, &par::atw, 0, kAny},
    {"match", ParamKind::FlagTrueFalse, &par::match, 0, kAny},
    {"itw", ParamKind::FlagTrueFalse, &par::itw, 0, kAny},
    {"weight", ParamKind::Real, &par::weight, 1.0, kAny},
    {"twist", ParamKind::Real, &par::twist, 0.0, kAny},
    {"twdefault", ParamKind::Real, &par::twdefault, 0.0, kAny},
    {"twalign", ParamKind::Integer, &par::twalign, 0, kAny},
    {"best twist", ParamKind::Real, &par::best_twist, 0.0, kAny},
    {"test twist", ParamKind::Real, &par::test_twist, 0.0, kAny},
    {"smart", ParamKind::FlagTrueFalse, &par::smart, 1, kAny},
    {"badEPSF", ParamKind::FlagTrueFalse, &par::badEPSF, 0, kAny},
    {"fixcofm", ParamKind::FlagTrueFalse, &par::fixcofm, 0, kAny},
    {"sformat", ParamKind::Integer, &par::sformat, 0, kAny},
    {"tbgain", ParamKind::Real, &par::tbgain, 1.0, kAny},
    {"tgvas", ParamKind::Real, &par::tgvas, 2.0, kAny},
    {"tgas", ParamKind::FlagTrueFalse, &par::tgas, 1, kAny},
    {"tgspace", ParamKind::Real, &par::tgspace, 0.6, kAny},
    {"tgfuzz", ParamKind::Real, &par::tgfuzz, -0.001, kAny},
    {"tg1offset", ParamKind::Real, &par::tg1offset, 2.0, kAny},
    {"tgzlow", ParamKind::Real, &par::tgzlow, -0.6, kAny},
    {"tgzhigh", ParamKind::Real, &par::tgzhigh, 0.6, kAny},
    {"label-mode", ParamKind::Integer, &par::label_mode, 0, within(0, 3)},
    {"redux", ParamKind::FlagTrueFalse, &par::redux, 0, kAny},
    {"aastereo", ParamKind::Real, &par::aastereo, 18.0, kAny},
    {"memolast", ParamKind::FlagOnOff, &par::memolast, 1, kAny},
    {"wall", ParamKind::FlagOnOff, &par::wall, 0, kAny},
    {"walvalue", ParamKind::Real, &par::walvalue, -10.0, kAny},
    {"walindex", ParamKind::Integer, &par::walindex, 1, kAny},
    {"tsn", ParamKind::Integer, &par::tsn, 0, kAny},
    {"tsba", ParamKind::Integer, &par::tsba, 0, from(0)},
    {"tsbb", ParamKind::Integer, &par::tsbb, 0, from(0)},
    {"gamma", ParamKind::Real, &par::gamma, 1.0, kAny},
    {"glow", ParamKind::Real, &par::glow, 0.0, kAny},
    {"bgvalue", ParamKind::Real, &par::bgvalue, 0.0, kAny},
    {"frame", ParamKind::Real, &par::frame, 0.0, kAny},
    {"fr-incr", ParamKind::Real, &par::fr_incr, 1.0, kAny},
    {"popview", ParamKind::FlagTrueFalse, &par::popview, 0, kAny},
    {"fralert", ParamKind::FlagTrueFalse, &par::fralert, 0, kAny},
    {"dirty", ParamKind::FlagTrueFalse, &par::dirty, 1, kAny},
    {"locdirty", ParamKind::FlagTrueFalse, &par::locdirty, 1, kAny},
    {"fredisplay", ParamKind::FlagTrueFalse, &par::fredisplay, 0, kAny},
    {"noclobber", ParamKind::FlagTrueFalse, &par::noclobber, 0, kAny},
    {"psfudge", ParamKind::Real, &par::psfudge, 0.05, kAny},
    {"xsize", ParamKind::Integer, &par::xsize, 0, kAny},
    {"ysize", ParamKind::Integer, &par::ysize, 0, kAny},
    {"svdate", ParamKind::FlagTrueFalse, &par::svdate, 0, kAny},
    {"panic", ParamKind::Integer, &par::panic, 102, kAny},
    {"undomem", ParamKind::Real, &par::undomem, 64.0, from(0)},
    {"HVA", ParamKind::Integer, &par::HVA, 0, kAny},
    {"HVB", ParamKind::Real, &par::HVB, 0.0, kAny},
    {"HVC", ParamKind::Real, &par::HVC, 0.0, kAny},
};
// Taken from the array itself, so the chains, the full listing and parameter_table cannot run past
// its end when rows are added or removed.
constexpr int kTableSize = static_cast<int>(sizeof(table) / sizeof(table[0]));
// Adding or removing a row stops the build until this number is changed too, which makes a row
// lost or doubled by accident show up at once.
static_assert(kTableSize == 269, "the parameter table has 269 entries");

// Reads the variable through the type its kind stands for; whole numbers and both sorts of flag
// share the int case. A row whose kind does not fit its variable would read the wrong bytes here,
// and the compiler cannot notice, as the address carries no type.
double entry_value(const ParameterEntry& e) {
  switch (e.kind) {
    case ParamKind::Real: return *static_cast<double*>(e.variable);
    case ParamKind::Colour: return static_cast<double>(*static_cast<PackedColour*>(e.variable));
    default: return static_cast<double>(*static_cast<int*>(e.variable));
  }
}

// Takes the value in both forms and uses the one that suits the kind: dv for a Real, iv for the
// others. It checks nothing and updates no coupled variable, so set_parameter does its checks
// before the call and its couplings after, while initialize_parameters relies on the table's
// defaults being good.
void store(const ParameterEntry& e, int iv, double dv) {
  switch (e.kind) {
    case ParamKind::Real: *static_cast<double*>(e.variable) = dv; break;
    case ParamKind::Colour: *static_cast<PackedColour*>(e.variable) = static_cast<PackedColour>(iv); break;
    default: *static_cast<int*>(e.variable) = iv; break;
  }
}

// One chain of table indices per first character, each in table order: a word can only
// match names that begin with its own first character.
const std::vector<int>& chain_for(const std::string& word) {
  // The function returns a reference, so the empty chain has to outlive the call just as the real
  // ones do.
  static const std::vector<int> empty;
  // Built once, at the first lookup, and never changed afterwards, so the names in the table must
  // not change while the program runs. There is a chain for each of the 256 byte values, which
  // means a word may begin with any byte and still index within the array.
  static const auto chains = [] {
    std::array<std::vector<int>, 256> c;
    // Rows are added in rising order, which is what lets the first match in a chain be the
    // earliest in the table. The cast keeps a byte from 0x80 up from becoming a negative index
    // where char is signed. Case counts: "D-chain" and "d-chain" land in different chains.
    for (int q = 0; q < kTableSize; ++q) c[static_cast<unsigned char>(table[q].name[0])].push_back(q);
    return c;
  }();
  // An empty word gets the empty chain, so set_parameter reports it as unknown rather than
  // matching it against some row.
  return word.empty() ? empty : chains[static_cast<unsigned char>(word[0])];
}

// The settings that shape the view and the link: all that lines from a file's data, a message
// or secure input may set. The others stay the user's: what is saved and how (savlow, sformat,
// the PostScript settings), what is printed (verbose, silent, Debug), how the program ends (duc,
// PanicAllow), whether files are overwritten (noclobber), the registers scripts read (i, j, k,
// par0 to par9), frame numbers, and the state the program keeps for itself.
bool untrusted_may_set(const ParameterEntry& e) {
  // The set is filled from the list on first use and kept, so the test costs one lookup for each
  // parameter set.
  static const std::set<std::string> names = [] {
    std::set<std::string> n;
    for (const char* const* q = kUntrustedSettableParameters; *q; ++q) n.insert(*q);
    return n;
  }();
  // The lookup uses the row's full name, not the word typed, so the answer does not depend on how
  // the user wrote the name.
  return names.count(e.name) != 0;
}

// The 4-D drawing style that writes the wire frame to a file at the next frame.
constexpr int kWireFrameExportStyle = 102;

// Rows are recognised by the address of their variable, so renaming one in the table does not
// bring it into the listing. Only show_parameters asks; set_parameter accepts hidden names like
// the rest.
bool is_hidden(const ParameterEntry& e) {
  return e.variable == &par::HVA || e.variable == &par::HVB || e.variable == &par::HVC;
}
}  // namespace

// Expects a finite value: an infinite one would pass a row with an open end, so set_parameter
// tests for that first. The upper end is always included, the lower one unless above_least is set.
// A NaN fails every comparison and is refused.
bool parameter_value_allowed(const ParameterEntry& e, double value) {
  const ParameterRange& r = e.range;
  return (r.above_least ? value > r.least : value >= r.least) && value <= r.most;
}

// Words a range so that it fits straight after "is not a value" in the complaint, which is why
// each text begins with a space. Setting fov to 0 gives "`0' is not a value above 0 and at most
// 179 for fov", and nsegments to 1 gives "`1' is not a value of 2 or more for nsegments".
std::string parameter_range_text(const ParameterRange& r) {
  const bool open_above = std::isinf(r.most), open_below = std::isinf(r.least);
  // A range open at both ends has nothing to say, and the empty text leaves the caller's sentence
  // whole.
  if (open_below && open_above) return "";
  // Handled before above_least is looked at, since a lower limit of minus infinity should not be
  // printed whether or not it is excluded.
  if (open_below) return format_text(" of %g or less", r.most);
  if (r.above_least)
    return open_above ? format_text(" above %g", r.least) : format_text(" above %g and at most %g", r.least, r.most);
  return open_above ? format_text(" of %g or more", r.least) : format_text(" from %g to %g", r.least, r.most);
}

// Gives out the table itself, not a copy, so the pointer stays valid for the whole run. count may
// be null when the caller does not need the number of rows.
const ParameterEntry* parameter_table(int* count) {
  if (count) *count = kTableSize;
  return table;
}

// The caller passes the value in both forms: int_value is what whole-number kinds store,
// double_value what a Real stores and what the overflow test examines. The checks run in a fixed
// order (known name, number that fits, permission, range), and each failure complains and returns
// before anything is written.
void set_parameter(const std::string& word, int int_value, double double_value) {
  const ParameterEntry* found = nullptr;
  for (int q : chain_for(word))
    if (match_option(word, table[q].name)) {
      // The first match in table order wins and the search ends there, so where a word fits
      // several names, the order of the rows decides which is set. show_parameters, by contrast,
      // shows them all.
      found = &table[q];
      break;
    }
  if (!found) {
    complain(format_text("!Unknown parameter: %s", word.c_str()));
    return;
  }
  // A value that is not a finite number, or one beyond what the parameter holds, leaves the
  // parameter as it was.
  const bool whole = found->kind != ParamKind::Real;
  // A colour uses the full unsigned 32-bit range, the other whole kinds that of a signed int. For
  // a Real neither limit is used.
  const double least = found->kind == ParamKind::Colour ? 0.0 : -2147483648.0;
  const double most = found->kind == ParamKind::Colour ? 4294967295.0 : 2147483647.0;
  // The test needs the double, because an int can no longer show that the number was too large for
  // it. The half on each side lets through what rounds to a limit: 2147483647.4 passes for an
  // Integer, 2147483648 does not. Infinity and NaN are refused for every kind, including a Real
  // whose range is open.
  if (!std::isfinite(double_value) || (whole && (double_value < least - 0.5 || double_value > most + 0.5))) {
    complain(format_text("!bad value (%g) for %s", double_value, word.c_str()));
    return;
  }
  // Comes before the range check, so an untrusted line learns nothing but the refusal. The second
  // condition is needed because 4dsm is on the list of allowed names: there it is one value, not
  // the name, that is refused.
  if (running_untrusted() &&
      (!untrusted_may_set(*found) || (found->variable == &par::p4dsm && int_value == kWireFrameExportStyle))) {
    complain(format_text("!secure mode: `%s' refused, it may not be set from a file's data or in secure mode",
                         found->name));
    return;
  }
  // Whole kinds are judged by the int, as that is what will be stored. A colour from 0x80000000 up
  // does not fit a positive int and may arrive negative; this does no harm, as the background's
  // range is open at both ends.
  if (!parameter_value_allowed(*found, whole ? static_cast<double>(int_value) : double_value)) {
    const std::string shown = whole ? format_text("%d", int_value) : format_text("%g", double_value);
    complain(format_text("!`%s' is not a value%s for %s", shown.c_str(), parameter_range_text(found->range).c_str(),
                         found->name));
    return;
  }
  // From here on nothing is refused. The couplings below must follow the store, because the HVA
  // case reads back the variable just written.
  store(*found, int_value, double_value);
  // Entries that set more than one variable.
  if (found->variable == &par::cyl_rad) {
    // These are assigned directly, without another range check, which holds because all three rows
    // accept the same values, from 0 up. The ranges have to be changed together.
    par::cradius = double_value;
    par::sradius = double_value;
  } else if (found->variable == &par::bead_radius || found->variable == &par::bradius) {
    // One of the two has already been stored; writing both saves asking which. Their rows share
    // one range, so a value good for one is good for the other.
    par::bead_radius = double_value;
    par::bradius = double_value;
  } else if (found->variable == &par::scale || found->variable == &par::vscale) {
    par::scale = double_value;
    par::vscale = double_value;
  } else if (found->variable == &par::label_mode) {
    par::dirty = 1;
  } else if (found->variable == &par::HVA) {
    // HVA is graph mode: the store is rebuilt for it at once.
    const int was = graph_mode;
    // Any nonzero HVA means 1: going from 0 to 5 switches the mode and calls the hook, and going
    // on from 5 to 2 does neither. The mode is changed before the call so that the hook works with
    // the new one, and the hook may be null when nobody has installed it.
    graph_mode = par::HVA != 0;
    if (graph_mode != was && graph_mode_changed_hook) graph_mode_changed_hook();
  }
  // Reached only after a successful store, so a refused twist leaves itw as it was.
  if (match_option(word, "twist")) par::itw = 0;
}

// count chooses the manner: 0 lists every row that is not hidden, -1 reads without showing, and a
// positive count prints the rows that match word. The result is the number of rows matched, and 0
// after a toggle. value, when not null, receives the last reported number.
int show_parameters(const std::string& word, const std::string& option, int count, double* value) {
  // Only the first four characters count, so "togg" and "toggle" both work and "tog" does not. An
  // empty option is simply unequal.
  if (option.compare(0, 4, "togg") == 0) {
    double v = 0.0;
    // The count of -1 keeps this reading off the screen. A word that matches nothing leaves v at
    // 0.
    query_parameter(word, -1, &v);
    // The new value is set by running a command line as if it had been typed, rather than by
    // writing the variable here. The value is rounded first, so a Real of 0.3 counts as off and
    // becomes t.
    run_command_line(format_text(round_to_int(v) ? "%s = f" : "%s = t", word.c_str()));
    return 0;
  }
  int saved_silent = par::silent;
  double reported = 0.0;
  // Silences print_message for the loop below instead of giving the loop a second, quiet form. The
  // user's own setting was saved just before and must be put back on every way out, so a return
  // added inside the loop would leave the program mute.
  if (count == -1) par::silent = 1;
  int matched = 0;
  std::vector<int> all;
  // A full listing cannot use the chains, which hold one first character each, so it walks all
  // indices in table order.
  if (count == 0) {
    all.resize(kTableSize);
    for (int q = 0; q < kTableSize; ++q) all[static_cast<std::size_t>(q)] = q;
  }
  for (int q : count == 0 ? all : chain_for(word)) {
    const ParameterEntry& e = table[q];
    // Skipped before matched is raised, so a word that fits only a hidden row gives 0.
    // param_command depends on this and looks for hidden names itself.
    if (is_hidden(e)) continue;
    if (count != 0 && !match_option(word, e.name)) continue;
    ++matched;
    switch (e.kind) {
      case ParamKind::Integer:
        print_message(format_text("%s = %d\n", e.name, *static_cast<int*>(e.variable)));
        break;
      case ParamKind::Real:
        print_message(format_text("%s = %f\n", e.name, *static_cast<double*>(e.variable)));
        break;
      case ParamKind::FlagTrueFalse:
      case ParamKind::FlagOnOff: {
        bool on = *static_cast<int*>(e.variable) != 0;
        // The name and the state are printed by separate calls, and the newline comes with the
        // second. Any nonzero value reads as on; the kind only chooses between true/false and
        // on/off.
        print_message(format_text("%s = ", e.name));
        if (e.kind == ParamKind::FlagTrueFalse)
          print_message(on ? "true\n" : "false\n");
        else
          print_message(on ? "on\n" : "off\n");
        break;
      }
      case ParamKind::Colour:
        // Printed without leading zeros: the default shows as 0x444444, while 0x0000ff shows as
        // 0xff.
        print_message(format_text("%s = 0x%x\n", e.name, *static_cast<PackedColour*>(e.variable)));
        break;
    }
    // With several matches the last one that is not a colour wins. A query that matches only the
    // background therefore reports 0.
    if (e.kind != ParamKind::Colour) reported = entry_value(e);
  }
  par::silent = saved_silent;
  // Written even when nothing matched, with 0.0, so a caller has to look at the returned count to
  // tell an unknown name from a value of zero.
  if (value) *value = reported;
  return matched;
}

// Returns how many rows matched. It is quiet only with a count of -1; any other count prints as
// show_parameters does.
int query_parameter(const std::string& word, int count, double* value) { return show_parameters(word, "", count, value); }

// Stores each default straight into its own variable. Going through set_parameter would run the
// couplings, and cyl-rad's 0.9 would be copied over cradius, whose own default is 0.1.
void initialize_parameters() {
  // From untrusted lines only what they may set goes back to its default.
  const bool untrusted = running_untrusted();
  for (const auto& e : table) {
    if (untrusted && !untrusted_may_set(e)) continue;
    double d = e.default_value;
    // Both forms are made from the one default, and store picks by kind: for a Real of 0.35 the
    // rounded 0 is ignored. The whole-number defaults must fit an int; the largest, 2000000000 for
    // ittarget, does.
    store(e, static_cast<int>(std::llround(d)), d);
  }
}

namespace {
// Here argc counts the words after the command, so words[1] is the parameter's name and words[2]
// the option.
void param_command(CommandArgs& a) {
  if (a.argc == 0) {
    // Raised just around the listing and lowered before the return, so a return added between the
    // two would leave it set.
    parameter_listing = 1;
    show_parameters("", "", 0, &scratch_word_value);
    parameter_listing = 0;
    return;
  }
  constexpr const char* kForms = "par, par NAME or par NAME toggle";
  // A second word is accepted only if it asks for a toggle, tested on the same four characters as
  // in show_parameters. That stops a line such as "par scale 2" from passing for a plain query.
  if (a.argc >= 2 && a.words[2].compare(0, 4, "togg") != 0) {
    unknown_option(a, 1, kForms);
    return;
  }
  if (!no_more_arguments(a, 2, kForms)) return;
  // argc is at least 1 here, so passing it as the count can mean neither the full listing nor the
  // quiet query. A toggle returns 0 although it did its work; the test on argc keeps it from being
  // reported as an unknown name.
  if (show_parameters(a.words[1], a.argc >= 2 ? a.words[2] : std::string(), a.argc, &scratch_word_value) != 0 ||
      a.argc != 1)
    return;
  // The hidden parameters are named but never listed.
  for (int q : chain_for(a.words[1]))
    if (match_option(a.words[1], table[q].name)) return;
  // Reached only with a single word that fits neither a listed row nor a hidden one.
  complain(format_text("!`%s' is not a parameter: par alone lists them all", a.words[1].c_str()));
}

void init_command(CommandArgs& a) {
  // Extra words stop the command before any setting is touched.
  if (no_more_arguments(a, 0, "init")) initialize_parameters();
}
}  // namespace

// Each call gives one handler several names, separated by commas. The commands are not known to
// the program until this has run.
void register_parameter_commands() {
  register_command("param,parameters,par", param_command);
  register_command("init,initialize", init_command);
}
