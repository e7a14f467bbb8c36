/*
 * Defines the names and expected pixel sizes of the program's built-in images. Command image names
 * are built from a word list and wallpaper names from an index. ResourceCatalogue gathers every
 * group into one list, which FindResourceSpec searches by name. Each list is built once on first
 * use and kept for the life of the process, so references and pointers into it stay valid.
 */
#include "app/resource_catalogue.h"

namespace qv {

// These names are used by the first three catalogue entries and the last two.
const char* const kFontTextureName = "RC_FONTTEXTURE";
const char* const kPlaybackStripName = "RC_PLAYBACKCTRLBTNBAR";
const char* const kIntervalStripName = "RC_PLAYBACKINTBTNBAR";
const char* const kStateOkName = "RC_OBJSTATE_OK";
const char* const kStateAlertName = "RC_OBJSTATE_ALERT";

namespace {

// The command words, in catalogue order; each word gives one 24 by 24 entry named "RC_24_" plus
// the word. Adding a word adds an entry. A word listed twice would give two entries, and
// FindResourceSpec returns only the first of them.
constexpr const char* kCommandWords[] = {
    "GENADD",
    "GENEDIT",
    "GENNEW",
    "GENSAVE",
    "GENSAVEAS",
    "GENSAVEALL",
    "GENREMOVE",
    "GENREMOVEALL",
    "GENDEL",
    "GENSETRESTVALUE",
    "GENAPPLYRESTVALUE",
    "PROJECTNEW",
    "PROJECTLOAD",
    "PROJECTSAVE",
    "PROJECTSAVEAS",
    "PROJECTCLEANUP",
    "DESKTOPNEW",
    "DESKTOPCLOSE",
    "DESKTOPNAME",
    "DESKTOPPREV",
    "DESKTOPNEXT",
    "DESKTOPTABBED",
    "DESKTOPWINDOWED",
    "WINDOWCLOSE",
    "WINDOWCLOSEALL",
    "WINDOWNEXT",
    "WINDOWPREV",
    "WINDOWLIST",
    "APPCONFIG",
    "APPEXIT",
    "APPINFO",
    "APPSAVEALL",
    "OBJSTOP",
    "OBJSUP",
    "OBJSSETROOT",
    "OBJSCOLALL",
    "OBJSCOLALLEXCUR",
    "OBJSSELWIN",
    "OBJSBOOKMARKS",
    "OBJSSEARCH",
    "OBJSFINDNOTE",
    "RENDERMODEFULL",
    "RENDERMODEBOX",
    "RENDERMODEBOXES",
    "RENDERMODESKEL",
    "JOYRESCAN",
    "TABCAL",
    "TABPRINT",
    "EDITSAVESCREENSHOT",
    "EDITSYNCZOOM",
    "EDITCENTER",
    "EDITRESET",
    "EDITRESETALL",
    "EDITDEFCFGLOAD",
    "EDITDEFCFGSAVE",
    "EDITGRID",
    "EDITMOUSEMODEMOVE",
    "EDITMOUSEMODEROTATE",
    "EDITMOUSEMODESELECT",
    "EDITMOUSEMODEAUTO",
    "EDITMOUSEMODEDEPTH",
    "EDITVIEWKINDFRONT",
    "EDITVIEWKINDBACK",
    "EDITVIEWKINDLEFT",
    "EDITVIEWKINDRIGHT",
    "EDITVIEWKINDTOP",
    "EDITVIEWKINDBOTTOM",
    "EDITVIEWKINDPERSPECTIVE",
    "EDITVIEW1",
    "EDITVIEW2",
    "EDITVIEW3",
    "EDITVIEW4",
    "EDITVIEW5",
    "EDITVIEW6",
    "EDITVPO1",
    "EDITVPO2HOR",
    "EDITVPO2VER",
    "EDITVPO3TOP",
    "EDITVPO3BOTTOM",
    "EDITVPO3LEFT",
    "EDITVPO3RIGHT",
    "EDITVPO4",
    "PARTEDITMODENONE",
    "PARTEDITMODEDIG",
    "PARTEDITMODESUG",
    "PARTEDITMODEPOINTS",
    "PARTEDITMODEBONES",
    "PARTEDITDIGUNDO",
    "PARTEDITDIGSHOWSELONLY",
    "PARTEDITDIGREVISALL",
    "PARTEDITSUGACCEPT",
    "PARTEDITPOINTSSHOWSELONLY",
    "PARTEDITPOINTADD",
    "PARTEDITPOINTDEL",
    "PARTEDITBONEADD",
    "PARTEDITBONEDEL",
    "PARTEDITMOVSTEP1",
    "PARTEDITMOVSTEP2",
    "PARTEDITMOVSTEP3",
    "PARTEDITMOVSTEP4",
    "PARTEDITMOVSTEP5",
    "PARTEDITMOVX",
    "PARTEDITMOVXN",
    "PARTEDITMOVY",
    "PARTEDITMOVYN",
    "PARTEDITMOVZ",
    "PARTEDITMOVZN",
    "PARTEDITROTRESET",
    "PARTEDITPREV",
    "PARTEDITNEXT",
    "PARTEDITROTSTEP1",
    "PARTEDITROTSTEP2",
    "PARTEDITROTSTEP3",
    "PARTEDITROTSTEP4",
    "PARTEDITROTSTEP5",
    "PARTEDITROTX",
    "PARTEDITROTXN",
    "PARTEDITROTY",
    "PARTEDITROTYN",
    "PARTEDITROTZ",
    "PARTEDITROTZN",
    "PARTEDITFILE",
    "ACTOREDITSHOWSEL",
    "ACTOREDITJOINTAPP",
    "ACTOREDITJOINTAPPSAME",
    "ACTOREDITJOINTDEL",
    "ACTOREDITJOINTINS",
    "ACTOREDITJOINTSHOWORI",
    "ACTOREDITSPRINGADD",
    "ACTOREDITSPRINGDEL",
    "ACTOREDITRESETANG",
    "ACTOREDITRESETMOV",
    "ACTOREDITRESETVIS",
    "ACTOREDITRESETALL",
    "ACTORGENMINIFIG",
    "ACTORGENPROP",
    "CONTROLPANELLINKJOY",
    "CONTROLPANELLINKTAB",
    "CONTROLPANELROWSAUTO",
    "CONTROLPANELROWSINC",
    "CONTROLPANELROWSDEC",
    "CONTROLPANELGRPADD",
    "CONTROLPANELGRPDEL",
    "CONTROLPANELGRPNEXT",
    "CONTROLPANELGRPPREV",
    "CONTROLPANELGRPRESET",
    "CONTROLPANELGRPEDITNAME",
    "CONTROLPANELGRPPOSES",
    "CONTROLPANELGRPLINKJOY",
    "CONTROLPANELGRPLINKTAB",
    "CONTROLPANELCTRLEDIT",
    "CONTROLPANELCTRLADD",
    "CONTROLPANELCTRLDEL",
    "CONTROLPANELCTRLNEXT",
    "CONTROLPANELCTRLPREV",
    "CONTROLPANELCTRLRESET",
    "CONTROLPANELGENEDIT",
    "LIGHTOVERVIEW",
    "MONSCRPREV",
    "MONSCRNEXT",
    "MONCAMADD",
    "MONCAMDEL",
    "MONCAMEDIT",
    "MONSAVESCREENSHOT",
    "MONSCRORI1",
    "MONSCRORI2H",
    "MONSCRORI2V",
    "MONSCRORI4",
    "MONASPECTRATIO",
    "MONLOOKATVISIBLE",
    "MONKBCTRLMODENONE",
    "MONKBCTRLMODEPOS",
    "MONKBCTRLMODELOOKAT",
    "MONKBCTRLMODEANGLES",
    "MONMOUSECTRLMODENONE",
    "MONMOUSECTRLMODEANGLES",
    "MONEXPGL",
    "MONEXPGLMAXRES",
    "MONEXPGIF",
    "MONEXPBMP",
    "MONEXPLDR",
    "MONEXPPOV",
    "ANIACTIONMUTATE",
    "ANIACTIONMOVETO",
    "ANIACTIONINC",
    "ANIACTIONACCEL",
    "ANIACTIONCALC",
    "ANIACTIONCALCINC",
    "ANIACTIONFREQGEN",
    "ANIACTIONFREEHAND",
    "ANIACTIONSEQREF",
    "ANIACTIONBINMUTATE",
    "ANIACTIONBINCALC",
    "ANIACTIONBINFREQGEN",
    "ANIACTIONCOMPARE",
    "ANIACTIONREGION",
    "ANIACTIONOBJINIT",
    "ANIACTIONOBJFOLLOW",
    "ANIACTIONCAMERA",
    "ANIACTIONSCRIPT",
    "SEQUENCE",
    "SEQNEWWIZ",
    "SEQEDITZOOM",
    "SEQEDITZOOMIN",
    "SEQEDITZOOMOUT",
    "SEQEDITAANONE",
    "SEQEDITSHOWAAINFO",
    "SEQEDITCHADD",
    "SEQEDITCHDEL",
    "SEQEDITCHTHIN",
    "SEQEDITAADEL",
    "SEQEDITAAADDBATCH",
    "SEQSSEQOPEN",
    "SEQSSEQSEL",
    "SEQSSEQMAIN",
    "SEQSREFTOGGLEENABLED",
    "SEQSREFNEWSEQ",
    "SEQSSHOWNOTES",
    "ANIPLAYLINKJOY",
    "ANIPLAYLINKTAB",
    "ANIPLAY",
    "ANISTOP",
    "ANIFIRST",
    "ANIPAUSE",
    "LOGFONTINC",
    "LOGFONTDEC",
    "SCRIPTAALOAD",
    "SCRIPTAASAVE",
    "SCRIPTAAVARADD",
    "SCRIPTAAVARDEL",
    "SCRIPTAAVAREMAP",
    "SCRIPTAAAPPLY",
    "SCRIPTAARESTORE",
    "SCRIPTAATEST",
    "SCRIPTAAUNDO",
    "SCRIPTAAREDO",
    "FREEHANDAAZOOM",
    "FREEHANDAAZOOMVERIN",
    "FREEHANDAAZOOMVEROUT",
    "FREEHANDAAZOOMHORIN",
    "FREEHANDAAZOOMHOROUT",
    "FREEHANDAAMOUSEMODE",
    "FREEHANDAASELCLEAR",
    "FREEHANDAASELDEL",
    "FREEHANDAASELINS",
    "FREEHANDAAGENSIL",
    "FREEHANDAAGENNOISE",
    "FREEHANDAAGENFREQ",
    "FREEHANDAALOAD",
    "FREEHANDAASAVE",
    "WIZAAINIT",
    "WIZAABININIT",
    "WIZAAMOVETO",
    "ANIACTCOPYVALUE",
    "ANIACTAPPLYVALUE",
};

// Wallpapers are numbered from 0 up to this count, exclusive, and named by WallpaperName.
constexpr int kWallpaperCount = 4;

} // namespace

// The lambda runs only on the first call and adds the prefix to each word in order, so "GENADD"
// becomes "RC_24_GENADD".
const std::vector<std::string>& CommandImageNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const char* word : kCommandWords)
            v.push_back(std::string("RC_24_") + word);
        return v;
    }();
    return names;
}

// Appends exactly two decimal characters: index 3 gives "RC_WALLPAPER_03", 12 gives
// "RC_WALLPAPER_12", and 123 keeps only its last two digits, giving "RC_WALLPAPER_23".
std::string WallpaperName(int index) {
    std::string s = "RC_WALLPAPER_";
    s += static_cast<char>('0' + index / 10 % 10);
    s += static_cast<char>('0' + index % 10);
    return s;
}

// Eight names in a fixed order; each becomes a 120 by 90 catalogue entry.
const std::vector<std::string>& LayoutPictureNames() {
    static const std::vector<std::string> names = {"RC_VPO_1",      "RC_VPO_2HOR",    "RC_VPO_2VER",
                                                   "RC_VPO_3TOP",   "RC_VPO_3BOTTOM", "RC_VPO_3LEFT",
                                                   "RC_VPO_3RIGHT", "RC_VPO_4"};
    return names;
}

// Entries go in a fixed group order: the font texture, the two button strips, one 16 by 16 image,
// the command images, the wallpapers, the layout pictures and the two state images.
const std::vector<TResourceEntry>& ResourceCatalogue() {
    static const std::vector<TResourceEntry> all = [] {
        using K = TResourceKind;
        std::vector<TResourceEntry> v;
        // The font texture is square, with kFontTextureSide on each side.
        v.push_back({kFontTextureName, kFontTextureSide, kFontTextureSide, K::FontTexture});
        // A strip's width is its button count times the button width, and its height is
        // kButtonFaceRows times the button height; with 4 buttons 20 wide and 3 rows 18 high, that
        // gives 80 by 54.
        v.push_back({kPlaybackStripName, kPlaybackButtonCount * kPlaybackButtonWidth,
                     kButtonFaceRows * kPlaybackButtonHeight, K::ButtonStrip});
        v.push_back({kIntervalStripName, kIntervalButtonCount * kIntervalButtonWidth,
                     kButtonFaceRows * kIntervalButtonHeight, K::ButtonStrip});
        v.push_back({"RC_16_GENPRINTERSET", 16, 16, K::SmallImage});
        // CommandImageNames is built here on first use if nothing has asked for it earlier.
        for (const std::string& name : CommandImageNames())
            v.push_back({name, 24, 24, K::CommandImage});
        // The loop bound ties the wallpaper entries to kWallpaperCount, so raising the count adds
        // names such as "RC_WALLPAPER_04" with no other change.
        for (int i = 0; i < kWallpaperCount; ++i)
            v.push_back({WallpaperName(i), 64, 64, K::Wallpaper});
        for (const std::string& name : LayoutPictureNames())
            v.push_back({name, 120, 90, K::LayoutPicture});
        v.push_back({kStateOkName, 12, 12, K::StateImage});
        v.push_back({kStateAlertName, 12, 12, K::StateImage});
        return v;
    }();
    return all;
}

// Searches the whole catalogue in order, and the first entry with an equal name wins. The returned
// pointer into the static list stays valid for the rest of the process. An unknown name, including
// one that differs only in letter case, gives null.
const TResourceEntry* FindResourceSpec(const std::string& name) {
    for (const TResourceEntry& entry : ResourceCatalogue())
        if (entry.name == name) return &entry;
    return nullptr;
}

} // namespace qv
