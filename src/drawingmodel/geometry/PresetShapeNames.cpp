/*
 * Translates between preset geometry names and numeric shape types, in both directions, from one
 * constant table. The type-to-name map is filled from the table, the name-to-type map is filled
 * from that first map, and the single-name lookup searches the second. Both maps are built on
 * first use and handed out by const reference, so callers can keep the references while the
 * program runs. A new preset needs just a new table row.
 */
#include "drawingmodel/geometry/PresetShapeNames.h"

namespace zv {

namespace {

// One row of the table. Name points at a string literal, so the rows can be constexpr and no
// string is allocated until the maps copy the names.
struct TPresetName {
    const char16_t* Name;
    int32_t Type;
};

// Row order carries no meaning, because each map sorts by its own key. A type must appear once:
// with two rows of the same type, the later would overwrite the earlier in the type map, and the
// name map is filled from there. A name may repeat under different types, as "rightArrow" does
// with 13 and 1021.
constexpr TPresetName kPresetNames[] = {
    {u"line", 20}, {u"lineInv", 1000}, {u"triangle", 5}, {u"rtTriangle", 6}, {u"rect", 1}, {u"diamond", 4},
    {u"parallelogram", 7}, {u"trapezoid", 1047}, {u"nonIsoscelesTrapezoid", 1001}, {u"pentagon", 56},
    {u"hexagon", 9}, {u"heptagon", 1002}, {u"octagon", 10}, {u"decagon", 1003}, {u"dodecagon", 1004},
    {u"star4", 187}, {u"star5", 12}, {u"star6", 1006}, {u"star7", 1007}, {u"star8", 58}, {u"star10", 1009},
    {u"star12", 1010}, {u"star16", 59}, {u"star24", 92}, {u"star32", 60}, {u"roundRect", 2}, {u"round1Rect", 1011},
    {u"round2SameRect", 1012}, {u"round2DiagRect", 1013}, {u"snipRoundRect", 1014}, {u"snip1Rect", 1015},
    {u"snip2SameRect", 1016}, {u"snip2DiagRect", 1017}, {u"plaque", 21}, {u"ellipse", 3}, {u"teardrop", 1018},
    {u"homePlate", 15}, {u"chevron", 55}, {u"pieWedge", 1019}, {u"pie", 1020}, {u"blockArc", 95}, {u"donut", 23},
    {u"noSmoking", 57}, {u"rightArrow", 13}, {u"rightArrow", 1021}, {u"leftArrow", 66}, {u"upArrow", 68},
    {u"downArrow", 67}, {u"stripedRightArrow", 93}, {u"notchedRightArrow", 94}, {u"bentUpArrow", 90},
    {u"leftRightArrow", 69}, {u"upDownArrow", 70}, {u"leftUpArrow", 89}, {u"leftRightUpArrow", 182},
    {u"quadArrow", 76}, {u"leftArrowCallout", 77}, {u"rightArrowCallout", 78}, {u"upArrowCallout", 79},
    {u"downArrowCallout", 80}, {u"leftRightArrowCallout", 81}, {u"upDownArrowCallout", 82},
    {u"quadArrowCallout", 83}, {u"bentArrow", 91}, {u"uturnArrow", 101}, {u"circularArrow", 99},
    {u"leftCircularArrow", 1022}, {u"leftRightCircularArrow", 1023}, {u"curvedRightArrow", 102},
    {u"curvedLeftArrow", 103}, {u"curvedUpArrow", 104}, {u"curvedDownArrow", 105}, {u"swooshArrow", 1046},
    {u"cube", 16}, {u"can", 22}, {u"lightningBolt", 73}, {u"heart", 74}, {u"sun", 183}, {u"moon", 184},
    {u"smileyFace", 96}, {u"irregularSeal1", 71}, {u"irregularSeal2", 72}, {u"foldedCorner", 65}, {u"bevel", 84},
    {u"frame", 1024}, {u"halfFrame", 1025}, {u"corner", 1026}, {u"diagStripe", 1027}, {u"chord", 1028}, {u"arc", 19},
    {u"leftBracket", 85}, {u"rightBracket", 86}, {u"leftBrace", 87}, {u"rightBrace", 88}, {u"bracketPair", 185},
    {u"bracePair", 186}, {u"straightConnector1", 32}, {u"bentConnector2", 33}, {u"bentConnector3", 34},
    {u"bentConnector4", 35}, {u"bentConnector5", 36}, {u"curvedConnector2", 37}, {u"curvedConnector3", 38},
    {u"curvedConnector4", 39}, {u"curvedConnector5", 40}, {u"callout1", 41}, {u"callout2", 42}, {u"callout3", 43},
    {u"accentCallout1", 44}, {u"accentCallout2", 45}, {u"accentCallout3", 46}, {u"borderCallout1", 47},
    {u"borderCallout2", 48}, {u"borderCallout3", 49}, {u"accentBorderCallout1", 50}, {u"accentBorderCallout2", 51},
    {u"accentBorderCallout3", 52}, {u"wedgeRectCallout", 61}, {u"wedgeRoundRectCallout", 62},
    {u"wedgeEllipseCallout", 63}, {u"cloudCallout", 106}, {u"cloud", 1029}, {u"ribbon", 53}, {u"ribbon2", 54},
    {u"ellipseRibbon", 107}, {u"ellipseRibbon2", 108}, {u"leftRightRibbon", 1030}, {u"verticalScroll", 97},
    {u"horizontalScroll", 98}, {u"wave", 64}, {u"doubleWave", 188}, {u"plus", 11}, {u"flowChartProcess", 109},
    {u"flowChartDecision", 110}, {u"flowChartInputOutput", 111}, {u"flowChartPredefinedProcess", 112},
    {u"flowChartInternalStorage", 113}, {u"flowChartDocument", 114}, {u"flowChartMultidocument", 115},
    {u"flowChartTerminator", 116}, {u"flowChartPreparation", 117}, {u"flowChartManualInput", 118},
    {u"flowChartManualOperation", 119}, {u"flowChartConnector", 120}, {u"flowChartPunchedCard", 121},
    {u"flowChartPunchedTape", 122}, {u"flowChartSummingJunction", 123}, {u"flowChartOr", 124},
    {u"flowChartCollate", 125}, {u"flowChartSort", 126}, {u"flowChartExtract", 127}, {u"flowChartMerge", 128},
    {u"flowChartOfflineStorage", 129}, {u"flowChartOnlineStorage", 130}, {u"flowChartMagneticTape", 131},
    {u"flowChartMagneticDisk", 132}, {u"flowChartMagneticDrum", 133}, {u"flowChartDisplay", 134},
    {u"flowChartDelay", 135}, {u"flowChartAlternateProcess", 176}, {u"flowChartOffpageConnector", 177},
    {u"actionButtonBlank", 189}, {u"actionButtonHome", 190}, {u"actionButtonHelp", 191},
    {u"actionButtonInformation", 192}, {u"actionButtonForwardNext", 193}, {u"actionButtonBackPrevious", 194},
    {u"actionButtonEnd", 195}, {u"actionButtonBeginning", 196}, {u"actionButtonReturn", 197},
    {u"actionButtonDocument", 198}, {u"actionButtonSound", 199}, {u"actionButtonMovie", 200}, {u"gear6", 1031},
    {u"gear9", 1032}, {u"funnel", 1033}, {u"mathPlus", 1034}, {u"mathMinus", 1035}, {u"mathMultiply", 1036},
    {u"mathDivide", 1037}, {u"mathEqual", 1038}, {u"mathNotEqual", 1039}, {u"cornerTabs", 1040},
    {u"squareTabs", 1041}, {u"plaqueTabs", 1042}, {u"chartX", 1043}, {u"chartStar", 1044}, {u"chartPlus", 1045},
};

} // namespace

const std::map<int32_t, std::u16string>& ShapeTypeToPresetName()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together. Later calls return the finished map.
    static const std::map<int32_t, std::u16string> table = [] {
        std::map<int32_t, std::u16string> t;
        for (const TPresetName& p : kPresetNames)
            t[p.Type] = p.Name;
        return t;
    }();
    return table;
}

// Turns the type map around. That map is walked in ascending type order and each assignment
// overwrites the one before, so the highest type would win for a repeated name. The std::less<>
// comparator lets find take a string view without building a temporary string.
const std::map<std::u16string, int32_t, std::less<>>& PresetNameToShapeType()
{
    // In type order, skipping 13, so that "rightArrow" reads back as 1021.
    static const std::map<std::u16string, int32_t, std::less<>> table = [] {
        std::map<std::u16string, int32_t, std::less<>> t;
        for (const auto& [type, name] : ShapeTypeToPresetName())
            if (type != 0 && type != 13 && !name.empty())
                t[name] = type;
        return t;
    }();
    return table;
}

// The spelling must match exactly: "rect" gives 1, while "Rect" and an empty name give -1. The
// table holds no negative type, so -1 cannot be mistaken for a shape.
int32_t FindShapeTypeOfPreset(std::u16string_view name)
{
    const auto& table = PresetNameToShapeType();
    auto it = table.find(name);
    return it == table.end() ? -1 : it->second;
}

} // namespace zv
