// Makes a two-master Type 1 font for the font creator's tests out of an
// ordinary one: reads a font as t1disasm writes it and writes, for t1asm,
// the same font under another name whose every glyph blends between the
// original outline and an affinely transformed copy (wider and slanted),
// with the multiple-master entries of such a font: the axis in FontInfo
// (which the font panels read), WeightVector, $Blend, the Blend dictionary,
// NDV and CDV, and OtherSubrs 14 to 18.
//
//   t1disasm Font.pfb | mmfont NewName "New Family" | t1asm -a > NewName.pfa
//
// Each glyph is run through a small charstring interpreter (subroutines,
// hint replacement and flex followed, hints dropped) and written again as
// absolute outline steps, each step's numbers given for the first master
// with their differences to the second and blended by OtherSubrs 14 to 18.
// The font as made is the instance of its first master.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

struct Point {
    double x = 0, y = 0;
};

// One outline step in absolute coordinates.
struct Step {
    char kind;  // 'M', 'L', 'C', 'Z'
    Point p[3];
};

struct Glyph {
    double sbx = 0, width = 0;
    std::vector<Step> steps;
    bool ok = true;
};

class Interpreter {
public:
    Interpreter(const std::map<int, Tokens>& subrs, Glyph& glyph) : subrs_(subrs), g_(glyph) {}

    void run(const Tokens& program, int depth = 0)
    {
        if (depth > 10) {
            g_.ok = false;
            return;
        }
        for (const std::string& t : program) {
            if (!g_.ok || done_)
                return;
            char* end = nullptr;
            double v = strtod(t.c_str(), &end);
            if (end && *end == '\0' && !t.empty()) {
                s_.push_back(v);
                continue;
            }
            if (t == "return")
                return;
            if (t == "callsubr") {
                int n = static_cast<int>(pop());
                auto it = subrs_.find(n);
                if (it == subrs_.end()) {
                    g_.ok = false;
                    return;
                }
                run(it->second, depth + 1);
                continue;
            }
            op(t);
        }
    }

private:
    double pop()
    {
        if (s_.empty()) {
            g_.ok = false;
            return 0;
        }
        double v = s_.back();
        s_.pop_back();
        return v;
    }
    std::vector<double> args(std::size_t n)
    {
        std::vector<double> a(n);
        if (s_.size() < n) {
            g_.ok = false;
            return a;
        }
        for (std::size_t i = 0; i < n; i++)
            a[i] = s_[s_.size() - n + i];
        s_.resize(s_.size() - n);
        return a;
    }
    void moveTo(double dx, double dy)
    {
        cur_.x += dx;
        cur_.y += dy;
        if (flex_)
            return;
        g_.steps.push_back({'M', {cur_}});
        start_ = cur_;
    }
    void lineTo(double dx, double dy)
    {
        cur_.x += dx;
        cur_.y += dy;
        g_.steps.push_back({'L', {cur_}});
    }
    void curveTo(double a, double b, double c, double d, double e, double f)
    {
        Point p1{cur_.x + a, cur_.y + b};
        Point p2{p1.x + c, p1.y + d};
        Point p3{p2.x + e, p2.y + f};
        g_.steps.push_back({'C', {p1, p2, p3}});
        cur_ = p3;
    }
    void op(const std::string& t)
    {
        if (t == "div") {
            double b = pop(), a = pop();
            s_.push_back(b != 0 ? a / b : 0);
        } else if (t == "hsbw") {
            auto a = args(2);
            g_.sbx = a[0];
            g_.width = a[1];
            cur_ = {a[0], 0};
        } else if (t == "sbw") {
            auto a = args(4);
            g_.sbx = a[0];
            g_.width = a[2];
            cur_ = {a[0], a[1]};
        } else if (t == "rmoveto") {
            auto a = args(2);
            moveTo(a[0], a[1]);
        } else if (t == "hmoveto") {
            moveTo(args(1)[0], 0);
        } else if (t == "vmoveto") {
            moveTo(0, args(1)[0]);
        } else if (t == "rlineto") {
            auto a = args(2);
            lineTo(a[0], a[1]);
        } else if (t == "hlineto") {
            lineTo(args(1)[0], 0);
        } else if (t == "vlineto") {
            lineTo(0, args(1)[0]);
        } else if (t == "rrcurveto") {
            auto a = args(6);
            curveTo(a[0], a[1], a[2], a[3], a[4], a[5]);
        } else if (t == "hvcurveto") {
            auto a = args(4);
            curveTo(a[0], 0, a[1], a[2], 0, a[3]);
        } else if (t == "vhcurveto") {
            auto a = args(4);
            curveTo(0, a[0], a[1], a[2], a[3], 0);
        } else if (t == "closepath") {
            // A Type 1 closepath leaves the current point where the last
            // segment ended, and the source's next moveto counts from there.
            // The copy closes with a line back to the start, so that its own
            // next moveto means the same to any reader.
            if (cur_.x != start_.x || cur_.y != start_.y)
                g_.steps.push_back({'L', {start_}});
            g_.steps.push_back({'Z', {}});
        } else if (t == "endchar") {
            done_ = true;
        } else if (t == "hstem" || t == "vstem") {
            args(2);
        } else if (t == "hstem3" || t == "vstem3") {
            args(6);
        } else if (t == "dotsection") {
        } else if (t == "seac") {
            // Accented glyphs are left empty: the tests draw plain letters.
            args(5);
            done_ = true;
        } else if (t == "callothersubr") {
            int other = static_cast<int>(pop());
            int n = static_cast<int>(pop());
            auto a = args(static_cast<std::size_t>(n < 0 ? 0 : n));
            otherSubr(other, a);
        } else if (t == "pop") {
            if (ps_.empty()) {
                g_.ok = false;
                return;
            }
            s_.push_back(ps_.back());
            ps_.pop_back();
        } else if (t == "setcurrentpoint") {
            auto a = args(2);
            cur_ = {a[0], a[1]};
        } else {
            g_.ok = false;
        }
    }
    void otherSubr(int other, const std::vector<double>& a)
    {
        switch (other) {
        case 0:  // end of flex: two curves through the points gathered
            if (flexPoints_.size() == 7) {
                g_.steps.push_back({'C', {flexPoints_[1], flexPoints_[2], flexPoints_[3]}});
                g_.steps.push_back({'C', {flexPoints_[4], flexPoints_[5], flexPoints_[6]}});
            } else {
                g_.ok = false;
            }
            flex_ = false;
            if (a.size() == 3) {
                ps_.push_back(a[2]);
                ps_.push_back(a[1]);
            }
            break;
        case 1:
            flex_ = true;
            flexPoints_.clear();
            break;
        case 2:
            flexPoints_.push_back(cur_);
            break;
        case 3:  // hint replacement: the subroutine number comes back
            if (!a.empty())
                ps_.push_back(a[0]);
            break;
        default:
            g_.ok = false;
        }
    }

    const std::map<int, Tokens>& subrs_;
    Glyph& g_;
    std::vector<double> s_, ps_;
    Point cur_, start_;
    bool flex_ = false, done_ = false;
    std::vector<Point> flexPoints_;
};

// The second master: 1.45 times as wide, slanted by a quarter.
Point second(Point p)
{
    return {1.45 * p.x + 0.25 * p.y, p.y};
}

long rounded(double v)
{
    return std::lround(v);
}

// "v1..vk d1..dk 2k other callothersubr pop*k", or just the values when
// both masters agree.
std::string blended(const std::vector<long>& first, const std::vector<long>& deltas)
{
    std::ostringstream out;
    bool same = true;
    for (long d : deltas)
        same = same && d == 0;
    for (long v : first)
        out << v << " ";
    if (same)
        return out.str();
    for (long d : deltas)
        out << d << " ";
    static const std::map<std::size_t, int> others = {{1, 14}, {2, 15}, {3, 16}, {4, 17}, {6, 18}};
    out << 2 * first.size() << " " << others.at(first.size()) << " callothersubr";
    for (std::size_t i = 0; i < first.size(); i++)
        out << " pop";
    return out.str() + " ";
}

std::string charstring(const Glyph& g)
{
    std::ostringstream out;
    Point sb1{g.sbx, 0}, sb2 = second(sb1);
    Point w2 = second(Point{g.width, 0});
    out << "\t" << blended({rounded(sb1.x), rounded(g.width)},
                           {rounded(sb2.x) - rounded(sb1.x), rounded(w2.x) - rounded(g.width)})
        << "hsbw\n";
    if (!g.ok) {
        out << "\tendchar\n";
        return out.str();
    }
    long x1 = rounded(sb1.x), y1 = 0, x2 = rounded(sb2.x), y2 = 0;
    auto delta = [&](Point p, std::vector<long>& a, std::vector<long>& b) {
        Point q = second(p);
        long ax = rounded(p.x) - x1, ay = rounded(p.y) - y1;
        long bx = rounded(q.x) - x2, by = rounded(q.y) - y2;
        a.push_back(ax);
        a.push_back(ay);
        b.push_back(bx - ax);
        b.push_back(by - ay);
        x1 = rounded(p.x);
        y1 = rounded(p.y);
        x2 = rounded(q.x);
        y2 = rounded(q.y);
    };
    for (const Step& s : g.steps) {
        std::vector<long> a, d;
        switch (s.kind) {
        case 'M':
            delta(s.p[0], a, d);
            out << "\t" << blended(a, d) << "rmoveto\n";
            break;
        case 'L':
            delta(s.p[0], a, d);
            out << "\t" << blended(a, d) << "rlineto\n";
            break;
        case 'C':
            for (int i = 0; i < 3; i++)
                delta(s.p[i], a, d);
            out << "\t" << blended(a, d) << "rrcurveto\n";
            break;
        default:
            out << "\tclosepath\n";
        }
    }
    out << "\tendchar\n";
    return out.str();
}

Tokens tokens(const std::string& body)
{
    Tokens t;
    std::istringstream in(body);
    std::string w;
    while (in >> w)
        t.push_back(w);
    return t;
}

// The numbers of a line such as "/StdVW [93] def" or "/FontBBox {-210 -299 1032 1075} readonly def".
std::vector<double> numbersOf(const std::string& line)
{
    std::vector<double> out;
    std::size_t open = line.find_first_of("[{");
    std::size_t close = line.find_first_of("]}", open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return out;
    std::istringstream in(line.substr(open + 1, close - open - 1));
    for (double v; in >> v;)
        out.push_back(v);
    return out;
}

// The values of the source font that the second master changes or repeats:
// what the Blend dictionary holds for both masters.
struct Metrics {
    std::vector<double> fontBBox, blueValues, otherBlues, stdHW, stdVW;
    double italicAngle = 0, underlinePosition = -100, underlineThickness = 50;

    void read(const std::string& line)
    {
        double v = 0;
        if (line.rfind("/FontBBox", 0) == 0)
            fontBBox = numbersOf(line);
        else if (line.rfind("/BlueValues", 0) == 0)
            blueValues = numbersOf(line);
        else if (line.rfind("/OtherBlues", 0) == 0)
            otherBlues = numbersOf(line);
        else if (line.rfind("/StdHW", 0) == 0)
            stdHW = numbersOf(line);
        else if (line.rfind("/StdVW", 0) == 0)
            stdVW = numbersOf(line);
        else if (sscanf(line.c_str(), "/ItalicAngle %lf", &v) == 1)
            italicAngle = v;
        else if (sscanf(line.c_str(), "/UnderlinePosition %lf", &v) == 1)
            underlinePosition = v;
        else if (sscanf(line.c_str(), "/UnderlineThickness %lf", &v) == 1)
            underlineThickness = v;
    }
};

// "[[a a'] [b b'] ...]": each value as the first master has it and as the
// second has it.
std::string perMaster(const std::vector<double>& values, double (*secondOf)(double))
{
    std::ostringstream out;
    out << "[";
    for (std::size_t i = 0; i < values.size(); i++)
        out << (i ? " [" : "[") << values[i] << " " << secondOf(values[i]) << "]";
    out << "]";
    return out.str();
}

double same(double v)
{
    return v;
}

double wider(double v)
{
    return static_cast<double>(rounded(1.45 * v));
}

// The font dictionary's multiple-master entries: the instance the font is
// (its first master), $Blend for that instance, and the Blend dictionary
// with both masters' bounding boxes, hint zones and stems and FontInfo.
std::string blendEntries(const Metrics& m)
{
    std::ostringstream out;
    out << "/WeightVector [1 0] def\n"
           "/$Blend {0 mul add} bind def\n"
           "/Blend 3 dict dup begin\n";
    if (m.fontBBox.size() == 4) {
        const std::vector<double>& b = m.fontBBox;
        Point low = second({b[0], b[1]}), high = second({b[2], b[3]});
        out << "/FontBBox {{" << b[0] << " " << std::floor(low.x) << "} {" << b[1] << " " << b[1] << "} {" << b[2]
            << " " << std::ceil(high.x) << "} {" << b[3] << " " << b[3] << "}} def\n";
    }
    out << "/Private 4 dict dup begin\n";
    if (!m.blueValues.empty())
        out << "/BlueValues " << perMaster(m.blueValues, same) << " def\n";
    if (!m.otherBlues.empty())
        out << "/OtherBlues " << perMaster(m.otherBlues, same) << " def\n";
    if (!m.stdHW.empty())
        out << "/StdHW " << perMaster(m.stdHW, same) << " def\n";
    if (!m.stdVW.empty())
        out << "/StdVW " << perMaster(m.stdVW, wider) << " def\n";
    // The slant makes the second master's italic angle.
    double slanted = m.italicAngle - std::atan(0.25) * 180 / std::acos(-1.0);
    out << "end def\n"
           "/FontInfo 3 dict dup begin\n"
        << "/ItalicAngle [" << m.italicAngle << " " << std::round(slanted * 100) / 100 << "] def\n"
        << "/UnderlinePosition [" << m.underlinePosition << " " << m.underlinePosition << "] def\n"
        << "/UnderlineThickness [" << m.underlineThickness << " " << m.underlineThickness << "] def\n"
        << "end def\n"
           "end def\n";
    return out.str();
}

// NDV and CDV: the normalised Width (0 to 1) and the Width itself (100 to
// 145) to the weight vector.
const char* const designProcedures =
    "/NDV {dup 1 exch sub exch} bind def\n"
    "/CDV {100 sub 45 div 0 max 1 min dup 1 exch sub exch} bind def\n";

// OtherSubrs 14 to 18 for interpreters that run them in PostScript rather
// than blending themselves: each takes n values of the first master and n
// differences to the second, and leaves the n blended values (through the
// font's $Blend) for the pops that follow, the first value popped first.
std::string otherSubrs()
{
    std::ostringstream out;
    out << "/OtherSubrs\n[";
    for (int i = 0; i < 14; i++)
        out << "{}";
    out << "\n";
    for (int n : {1, 2, 3, 4, 6}) {
        out << "{" << n << " array astore " << n + 1 << " 1 roll " << n << " array astore " << n << " array\n"
            << " 0 1 " << n - 1 << " {2 index 1 index get 4 index 2 index get currentfont /$Blend get exec\n"
            << "  2 index 3 1 roll exch " << n - 1 << " exch sub exch put} for\n"
            << " 3 1 roll pop pop aload pop}\n";
    }
    out << "] noaccess def\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: mmfont FontName \"Family Name\" < disassembled > for-t1asm\n");
        return 2;
    }
    const std::string fontName = argv[1], family = argv[2];
    std::vector<std::string> lines;
    for (std::string line; std::getline(std::cin, line);)
        lines.push_back(line);

    // Subroutines: "dup N {" ... "}NP" (or "} |" and the like).
    std::map<int, Tokens> subrs;
    std::size_t charStart = lines.size();
    for (std::size_t i = 0; i < lines.size(); i++) {
        int n = 0;
        char brace = 0;
        if (sscanf(lines[i].c_str(), "dup %d %c", &n, &brace) == 2 && brace == '{') {
            std::string body;
            for (i++; i < lines.size() && lines[i].find('}') == std::string::npos; i++)
                body += lines[i] + "\n";
            subrs[n] = tokens(body);
        } else if (lines[i].find("/CharStrings") != std::string::npos) {
            charStart = i;
            break;
        }
    }
    if (charStart == lines.size()) {
        fprintf(stderr, "mmfont: no CharStrings\n");
        return 1;
    }

    Metrics metrics;
    for (std::size_t i = 0; i < charStart; i++)
        metrics.read(lines[i]);

    std::string oldName;
    bool inOtherSubrs = false;
    for (std::size_t i = 0; i < charStart; i++) {
        std::string& line = lines[i];
        char name[256];
        if (inOtherSubrs) {
            // The source's own OtherSubrs go: the new charstrings use no flex
            // and no hint replacement, and the list gains the blends.
            if (line[0] == ']') {
                inOtherSubrs = false;
                std::cout << otherSubrs();
            }
            continue;
        }
        if (line.rfind("/OtherSubrs", 0) == 0) {
            inOtherSubrs = true;
            continue;
        }
        if (sscanf(line.c_str(), "/FontName /%255s", name) == 1) {
            oldName = name;
            line = "/FontName /" + fontName + " def";
        } else if (line.rfind("/FullName", 0) == 0) {
            line = "/FullName (" + family + ") readonly def";
        } else if (line.rfind("/FamilyName", 0) == 0) {
            line = "/FamilyName (" + family + ") readonly def";
        } else if (line.rfind("/FontInfo ", 0) == 0) {
            line = "/FontInfo 20 dict dup begin\n"
                   "/BlendAxisTypes [/Width] def\n"
                   "/BlendDesignPositions [[0] [1]] def\n"
                   "/BlendDesignMap [[[100 0] [145 1]]] def";
        } else if (line.rfind("/FontBBox", 0) == 0) {
            line += "\n" + blendEntries(metrics);
            line.pop_back();
        } else if (line.find("/Private") != std::string::npos && line.find("dict dup begin") != std::string::npos) {
            line = "dup /Private 24 dict dup begin\n" + std::string(designProcedures);
            line.pop_back();
        } else if (line.find(" dict begin") != std::string::npos && line[0] >= '0' && line[0] <= '9' &&
                   line.find('/') == std::string::npos) {
            line = "20 dict begin";
        } else if (line.rfind("%!PS-AdobeFont-1.0:", 0) == 0) {
            line = "%!PS-AdobeFont-1.0: " + fontName + " 1.00";
        }
        std::cout << line << "\n";
    }
    std::cout << lines[charStart] << "\n";

    std::size_t i = charStart + 1;
    int bad = 0;
    for (; i < lines.size(); i++) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] != '/') {
            std::cout << line << "\n";
            continue;
        }
        std::size_t space = line.find(' ');
        std::string name = line.substr(0, space);
        std::string body;
        for (i++; i < lines.size() && lines[i].find('}') == std::string::npos; i++)
            body += lines[i] + "\n";
        std::string close = i < lines.size() ? lines[i] : "}ND";
        Glyph g;
        Interpreter(subrs, g).run(tokens(body));
        if (!g.ok)
            bad++;
        std::cout << name << " {\n" << charstring(g) << close << "\n";
    }
    if (bad)
        fprintf(stderr, "mmfont: %d glyphs of %s left empty\n", bad, oldName.c_str());
    return 0;
}
