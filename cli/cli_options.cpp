// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include <optional>

#include "core/language.h"
#include "core/register_map.h"

namespace velmax::cli {
namespace {

// Options that consume a value, spelled exactly as typed and without any "=". ParseCommandLine
// refuses an option that is neither here nor in kFlags, and CheckOptions then refuses it for a
// command that doesn't list it, so a new option needs both an entry here and a place in its
// command's allowed set. The set is filled during static initialization, so code that runs from
// another file's static initializer can't rely on it.
const std::set<std::string> kValueOptions = {"--udp",
                                             "--serial",
                                             "--broadcast",
                                             "--rate",
                                             "--depth",
                                             "--range1",
                                             "--range2",
                                             "--channels",
                                             "--trigger-mode",
                                             "--trigger-channel",
                                             "--trigger-edge",
                                             "--trigger-level",
                                             "--trigger-position",
                                             "--mode",
                                             "--current-range",
                                             "-o",
                                             "--timeout",
                                             "--count",
                                             "--format",
                                             "--type",
                                             "--vpp",
                                             "--offset",
                                             "--freq",
                                             "--duty",
                                             "--print-port",
                                             "--window",
                                             "--unit",
                                             "--quiet",
                                             "--duration",
                                             "--max-size",
                                             "--probe1",
                                             "--probe2",
                                             "--start",
                                             "--stop",
                                             "--points",
                                             "--settle",
                                             "--reference"};
// Options that stand alone. No name may also appear in kValueOptions: flags are tested first, so
// its value would be left behind as an ordinary word. Both spellings of help and of version are
// listed because the lookup knows no aliases; ParseCommandLine joins each pair into one field.
const std::set<std::string> kFlags = {"--json", "--measure", "--help", "-h", "--version", "-V", "--log", "--linear"};

// Limits, ports and exit statuses are typed out here as plain text, so a change to the constant or
// code behind one of them has to be repeated by hand. The 32768 bytes of "lua download", for
// instance, are checked in the Lua command against kLuaProgramLimitBytes, not against this text.
const char kProgramUsage[] =
    "usage: velmax-cli (--udp HOST[:PORT] | --serial PATH) [--json] COMMAND [OPTIONS]\n"
    "       velmax-cli --version | -V\n"
    "\n"
    "The instrument's link, one of them required:\n"
    "  --udp HOST[:PORT]   the instrument's IPv4 address or host name (resolved once),\n"
    "                      port 30010 unless given\n"
    "  --serial PATH       the instrument's USB serial port (2,000,000 bit/s)\n"
    "\n"
    "Commands:\n"
    "  status              the live readouts with units and the lines D0 to D9\n"
    "  capture             captures of both channels, written as CSV or JSON\n"
    "  spectrum            captures as capture takes them, the spectrum's peak of each\n"
    "                      channel\n"
    "  dio [Dn=0|1 | Yn=0|1 ...]   show the digital lines, or set them\n"
    "  output generator|voltage MV|current UA|off   the DAC output\n"
    "  tvcc VOLTS          the target supply voltage\n"
    "  lua run TEXT|-      run Lua text (- reads it from standard input), print what the\n"
    "                      instrument prints\n"
    "  lua download FILE|- download a Lua program (at most 32768 bytes)\n"
    "  search              find instruments on the network by broadcast\n"
    "  clock               set the instrument's clock to this computer's local time\n"
    "  reset               reset the instrument's processor\n"
    "  upgrade IMAGE       upgrade the firmware, progress on standard error\n"
    "  record -o FILE      every capture into one HDF5 file, until a duration or count\n"
    "  bode                a frequency response: gain and phase of the response channel\n"
    "                      over the reference channel (CH1 unless --reference 2)\n"
    "\n"
    "  --json              results as JSON on standard output: one object, or with\n"
    "                      --count N JSON Lines (one object a line); keys and units never\n"
    "                      change with the language\n"
    "  --lang en|zh        the language of the texts: Chinese unless English is chosen\n"
    "                      here or by LANGUAGE=en\n"
    "  -V, --version       the program's version\n"
    "  -h, --help          this text; COMMAND --help: the options of a command\n"
    "Options take their value as the next word or after '=' (--rate=100K).\n"
    "\n"
    "Exit status: 0 done, 2 bad usage or value (a file that is not a readable file\n"
    "among them), 3 no answer in time (search: nobody answered), 4 refused by the\n"
    "instrument at any step (its exception code printed), 5 the link could not be opened,\n"
    "6 the output file could not be written.\n";

// Keyed by the first command word only: "lua" holds the text for both "lua run" and "lua
// download", and looking up "lua run" finds nothing. Defaults are repeated as text; the 1000 ms
// given for --quiet is kDefaultQuietMs in the Lua command. Each text goes through Tr when
// CommandUsage fetches it, not when the map is built.
const std::map<std::string, std::string> kCommandUsage = {
    {"status",
     VX_TEXT(
         "usage: velmax-cli LINK [--json] status\n"
         "Reads the status block once: the eight readouts of \"实时测量\" with their units, and\n"
         "per line D0 to D9 the two state bits of the status words 0x0008 (X) and 0x000A (Y).\n")},
    {"capture",
     VX_TEXT(
         "usage: velmax-cli LINK [--json] capture [OPTIONS]\n"
         "Starts acquisition, reads --count captures in a row, stops, and writes each capture\n"
         "file (CSV, or JSON with --format json).\n"
         "Values are the window's items; the defaults are the window's start values.\n"
         "  --rate R             采样频率: 100 200 500 1K ... 1M 2M 5M 10M 20M (1M)\n"
         "  --depth D            采样深度: 1K 2K 4K 8K 16K (1K)\n"
         "  --range1 R           CH1量程: ±13.8V ±6.4V ±3.2V ±1.6V ±800mV ±400mV ±200mV\n"
         "                       ±100mV, the ± may be left out (±13.8V)\n"
         "  --range2 R           CH2量程, as --range1 (±13.8V)\n"
         "  --channels C         1 or 1,2: CH1 is always on; CH2 is enabled and written when\n"
         "                       listed (1,2)\n"
         "  --trigger-mode M     触发模式: 自动触发|auto 普通触发|normal 单次触发|single (auto)\n"
         "  --trigger-channel C  触发通道: CH1 CH2 (CH1)\n"
         "  --trigger-edge E     触发边沿: 下降沿|falling 上升沿|rising (falling)\n"
         "  --trigger-level N    触发电压 bar position 0-65535 (32767)\n"
         "  --trigger-position N 触发位置 0-100 % (50)\n"
         "  --mode M             测量模式: 示波器|scope 高侧电流|current 低速多通道|multichannel "
         "(示波器)\n"
         "  --current-range R    电流量程 of the high-side current mode: 120mA 1.2A (120mA)\n"
         "  -o FILE              write the file there (atomically); standard output without it;\n"
         "                       exit status 6 when it cannot be written\n"
         "  --count N            N captures in a row (1-10000, 1): with -o FILE each its own\n"
         "                       file, numbered before the suffix (run.csv: run-1.csv,\n"
         "                       run-2.csv, ...); on standard output CSV as one table (one\n"
         "                       header, a first column \"capture\" numbered from 1), JSON\n"
         "                       and --json as JSON Lines (one object a line)\n"
         "  --format F           csv or json (csv): JSON holds what the comment lines say and\n"
         "                       one list per CSV column, under the column's name\n"
         "  --measure            print the measurements of each written channel\n"
         "  --probe1 F, --probe2 F  the probe factor of CH1, CH2 (1, 10, 100 or typed, 1): the\n"
         "                       values written and measured are multiplied by it, the file\n"
         "                       says so (\"# probes: ch1 x10, ch2 x1\"); nothing sent changes\n"
         "  --timeout MS         how long to wait for the capture (10000)\n")},
    {"spectrum",
     VX_TEXT(
         "usage: velmax-cli LINK [--json] spectrum [OPTIONS]\n"
         "Takes captures as capture does (the same options; -o writes the last one's CSV) and\n"
         "prints the peak of each written channel's spectrum: \"CH1 峰值 1.000kHz 3.01dBV\". The\n"
         "level is the RMS of the tone; with --json also every bin's level (bins 0 to rate / 2).\n"
         "  --count N            average the power of N captures in a row (1)\n"
         "  --window W           rectangular hann hamming blackman-harris flattop (hann)\n"
         "  --unit U             dBV V (dBV)\n")},
    {"record",
     "usage: velmax-cli LINK [--json] record (--duration T | --count N) [--max-size S] -o FILE\n"
     "                                       [capture's acquisition options]\n"
     "Writes every capture the engine takes into one HDF5 file (datasets ch1, ch2, sequence,\n"
     "time_s; the settings as attributes) until the duration (10s, 500ms, 2m) or the number\n"
     "of captures is reached, or the file reaches --max-size (bytes, or 64K 100M 1G). The\n"
     "progress goes to standard error once a second; a file that cannot be written further\n"
     "(disk full, folder removed) ends the recording with the reason and exit status 6.\n"},
    {"bode",
     "usage: velmax-cli LINK [--json] bode [--start HZ] [--stop HZ] [--points N] [--log|--linear]\n"
     "                                     [--vpp MV] [--offset MV] [--settle MS]\n"
     "                                     [--reference 1|2] [-o FILE] [--timeout MS]\n"
     "Sweeps the generator's sine over the frequencies and prints per point the gain (dB) and\n"
     "phase (degrees) of the response channel over the reference, then the -3 dB corner.\n"
     "A running acquisition is stopped; the generator is stopped at the end.\n"
     "  --start HZ, --stop HZ  whole hertz, 1 to 100000, \"k\" for thousands (100, 100k)\n"
     "  --points N           2-1000 (50), spaced on a log axis (--log, default) or linear\n"
     "  --vpp MV, --offset MV   the stimulus (2000, 0)\n"
     "  --settle MS          wait after each frequency change (20)\n"
     "  --reference 1|2      the reference channel (1); the response is the other one\n"
     "  -o FILE              write the points as CSV (atomically)\n"
     "  --timeout MS         how long to wait for each capture beyond its duration (10000)\n"},
    {"dio",
     "usage: velmax-cli LINK [--json] dio [Dn=0|1 ...] [Yn=0|1 ...]\n"
     "Without arguments shows the lines as status does. Dn=1 writes register 0x0140 + n as\n"
     "the tick box CheckBoxDn does; Yn=0|1 switches coil n as the button SpeedButtonYn.\n"},
    {"output",
     VX_TEXT(
         "usage: velmax-cli LINK output generator [--type T] [--vpp MV] [--offset MV] [--freq HZ]\n"
         "                                        [--duty PERCENT]\n"
         "       velmax-cli LINK output voltage MV | current UA | off\n"
         "  generator   starts the waveform generator (\"开始输出\"): --type 0-3 or its item\n"
         "              (0-无波形 1-正弦波 2-方波 3-三角波, default 1), --vpp 10000, --offset 0,\n"
         "              --freq 1000, --duty 50\n"
         "  voltage MV  DC voltage output in mV (-32768 to 32767)\n"
         "  current UA  DC current output in uA (0 to 65535)\n"
         "  off         stops the generator (\"停止输出\")\n")},
    {"tvcc",
     "usage: velmax-cli LINK tvcc VOLTS\n"
     "Sets the target supply TVCC to one of the window's items: 0, 1.5 ... 5.0 (volts).\n"},
    {"lua",
     "usage: velmax-cli LINK [--json] lua run TEXT [--print-port N] [--quiet MS]\n"
     "       velmax-cli LINK lua download FILE\n"
     "  run       sends the Lua text and prints what the instrument prints to the print port\n"
     "            (UDP, default 777) until nothing came for --quiet MS (1000)\n"
     "  download  sends a Lua program file of at most 32768 bytes\n"},
    {"search",
     "usage: velmax-cli --udp ADDR[:PORT] [--json] search [--broadcast ADDR]\n"
     "Broadcasts the identity request to ADDR (default 255.255.255.255) at the port of --udp\n"
     "and lists every instrument that answers, one line each as the window lists them.\n"},
    {"clock",
     "usage: velmax-cli LINK clock\n"
     "Writes this computer's local date and time to the instrument's clock.\n"},
    {"reset", "usage: velmax-cli LINK reset\nResets the instrument's processor.\n"},
    {"upgrade",
     "usage: velmax-cli --serial PATH upgrade IMAGE\n"
     "Puts the instrument into its boot loader and sends the firmware image (at most\n"
     "2,097,152 bytes) over USB, with the window's progress lines on standard error.\n"},
};

}  // namespace

bool TakesValue(const std::string& option) { return kValueOptions.count(option) != 0; }
bool IsFlag(const std::string& option) { return kFlags.count(option) != 0; }

// Sorts the arguments in one pass, left to right, into words, flags and option values. It judges
// spelling only: whether the command exists, whether an option belongs to it and whether a value
// makes sense is left to later steps such as CheckOptions and the commands. The first bad argument
// throws UsageError, and the partly filled result is lost. Words keep their order wherever options
// stand between them, so "lua --json run X" gives the words lua, run, X, which is what lets RunLua
// look at words[1].
CallOptions ParseCommandLine(const std::vector<std::string>& args) {
  CallOptions line;
  // An index rather than a range loop, because an option with a separate value uses up two
  // arguments and has to move the position on itself.
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A copy, since the "=value" part is cut off below while args stays untouched.
    std::string arg = args[i];
    // A lone "-" (standard input) or a negative number is a word (a DC voltage of -500 mV).
    const bool option = arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
    // An empty argument also lands here, because the test above needs at least two characters. A
    // minus sign counts as a number only when a digit follows: "-500" is a word, "-.5" is taken
    // for an option and refused as unknown.
    if (!option) {
      line.words.push_back(arg);
      continue;
    }
    // "--rate=100K" is "--rate 100K".
    std::optional<std::string> attached;
    // Only names with two dashes are split, so "-o=run.csv" stays whole and is refused as an
    // unknown option. The cut is at the first "=", so a value may contain more of them:
    // "--serial=/dev/a=b" gives the value "/dev/a=b".
    if (const std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != arg.npos) {
      // "--rate=" stores an empty string here, which still counts as a given value; that is why
      // this is an optional and not a string tested for emptiness. The next argument is then not
      // consumed.
      attached = arg.substr(equals + 1);
      // From here on arg is the bare name, which the set lookups, the duplicate check and the
      // messages all depend on.
      arg.resize(equals);
    }
    if (IsFlag(arg)) {
      // "--json=1" ends here instead of being read as plain --json with the rest dropped.
      if (attached) throw UsageError("option '" + arg + "' takes no value");
      if (arg == "--help" || arg == "-h") {
        // Help and version go into their own fields and not into flags, so CheckOptions never sees
        // them and no command has to allow them. Parsing goes on afterwards: a bad option later on
        // the line still throws, even with --help before it.
        line.help = true;
      } else if (arg == "--version" || arg == "-V") {
        line.version = true;
      } else {
        // A set, so a repeated flag has no further effect, unlike a repeated option with a value.
        // --json is kept here as well as in its own field, which is why CheckOptions has to let it
        // through by name.
        line.flags.insert(arg);
        if (arg == "--json") line.json = true;
      }
      continue;
    }
    if (!TakesValue(arg)) throw UsageError("unknown option '" + arg + "'");
    // This also guards the args[++i] below: without it an option at the very end of the line would
    // read past the vector.
    if (!attached && i + 1 >= args.size()) throw UsageError("option '" + arg + "' needs a value");
    // A second value is an error rather than a silent override. The name has already lost its
    // "=value", so "--rate 1K --rate=2K" is caught too.
    if (line.options.count(arg)) throw UsageError("option '" + arg + "' given twice");
    // The next argument is taken as it stands, even with a leading dash, so "--offset -500" works.
    // Moving i keeps the value from being parsed again: with "--rate 100K capture", i goes from 0
    // to 1, the loop continues at 2, and the only word is "capture".
    line.options[arg] = attached ? *attached : args[++i];
  }
  return line;
}

// Refuses options that parsed correctly but mean nothing to this command, so they aren't silently
// ignored. The command text serves only for the message and may be two words: RunLua passes "lua
// download" with an empty set, so --quiet there gives "--quiet is not an option of lua download".
void CheckOptions(const CallOptions& line, const std::string& command,
                  const std::set<std::string>& allowed) {
  for (const auto& [option, value] : line.options) {
    // The link options pass for every command, so callers leave them out of their allowed set.
    // Whether one of them was given at all, or both, is not decided here.
    if (option == "--udp" || option == "--serial" || allowed.count(option)) continue;
    throw UsageError(option + " is not an option of " + command);
  }
  for (const std::string& flag : line.flags) {
    // --json passes for every command in the same way; other flags such as --log must be in the
    // allowed set.
    if (flag == "--json" || allowed.count(flag)) continue;
    throw UsageError(flag + " is not an option of " + command);
  }
}

std::string ProgramUsage() { return kProgramUsage; }

// Returns an empty string for a name it doesn't know instead of throwing, so the caller has to
// test for that before printing.
std::string CommandUsage(const std::string& command) {
  const auto found = kCommandUsage.find(command);
  // Tr gets a pointer into the map's own string, which stays valid because the map is constant and
  // lives until the program ends.
  return found == kCommandUsage.end() ? std::string() : Tr(found->second.c_str());
}

}  // namespace velmax::cli
