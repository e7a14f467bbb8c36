#pragma once
// A small hand-made POV-Ray scene for the runner's tests and benchmark: six spheres circling over a
// checkered floor as the clock runs, one light. Written as an export would write it: a .pov and an INI
// (Output_File_Type=N, frames named by POV-Ray: scene name + zero-padded frame number).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qvtest {

struct TPovTestScene {
    std::string name = "orbit";
    int frames = 12; // 1: a still picture (no Final_Frame)
    int width = 64, height = 48;
    int quality = 5;
    std::string extraSceneText; // appended to the scene (a fault, say)
};

inline void WritePovTestScene(const std::filesystem::path& folder, const TPovTestScene& s) {
    std::ofstream pov(folder / (s.name + ".pov"), std::ios::binary);
    pov << "#version 3.7;\n"
           "global_settings { assumed_gamma 1.0 }\n"
           "camera { location <0, 3, -8> look_at <0, 0, 0> }\n"
           "light_source { <5, 10, -5> color rgb 1 }\n"
           "background { color rgb <0.1, 0.1, 0.2> }\n"
           "plane { y, -1 pigment { checker color rgb 1 color rgb 0.4 } }\n"
           "#declare Angle = clock * 360;\n"
           "#for (I, 0, 5)\n"
           "  sphere { <2*cos(radians(Angle + I*60)), 0, 2*sin(radians(Angle + I*60))>, 0.5\n"
           "           pigment { color rgb <I/5, 1 - I/5, 0.5> } finish { phong 0.8 reflection 0.2 } }\n"
           "#end\n"
        << s.extraSceneText;
    std::ofstream ini(folder / (s.name + ".ini"), std::ios::binary);
    ini << "; written by the runner's tests\n"
        << "Input_File_Name=\"" << s.name << ".pov\"\n"
        << "Quality=" << s.quality << "\n\n"
        << "Height=" << s.height << "\nWidth=" << s.width << "\n\n"
        << "Output_File_Type=N\nBits_Per_Color=8\n\n";
    if (s.frames > 1) ini << "Final_Frame=" << s.frames << "\n\n";
    ini << "Antialias=false\n";
}

// The picture data of a PNG (its IDAT chunks): equal for equal pixels from the same encoder, whatever
// the time stamps POV-Ray writes beside them.
inline std::string PngPixelData(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string data;
    size_t pos = 8;
    while (pos + 12 <= bytes.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
        const uint32_t length =
            (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        if (bytes.compare(pos + 4, 4, "IDAT") == 0) data += bytes.substr(pos + 8, length);
        pos += 12 + length;
    }
    return data;
}

} // namespace qvtest
