// The edit views in a window's workspace element, and the arrangement defaults in the configuration.

#include "app/config.h"
#include "render/edit_views.h"
#include "render/view_camera.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Serialises the element so tests can look for exact attribute text.
std::string Written(TKQXMLElement& e) {
    std::string out;
    e.WriteTo(out);
    return out;
}

} // namespace

// Switching layouts and toggling single twice leaves quad both as layout and as previous layout,
// and both must survive the round trip.
TEST(EditViewsXml, TheWindowStateRoundTrips) {
    TEditViews v;
    v.SetLayout(TViewLayout::TripleLeft);
    v.SetLayout(TViewLayout::Quad);
    v.ToggleSingle(); // previous: quad
    v.ToggleSingle();
    v.SetCurrentViewPort(LayoutFirstViewPort(TViewLayout::Quad) + 2);
    v.ShowView(5);
    v.SetSyncZoom(true);
    v.SetShowGrid(false);
    v.View(5).zoom = 2.34567;
    v.View(5).lookAt = {1.5, -2, 30.25};
    v.View(5).trackBall.SetRotation(MatrixAxisAngle(true, 25, 0, 1, 0));
    v.View(0).lookAt = {4, 5, 6};
    TRenderMode mode = TRenderMode::RecBoxed;
    TKQXMLElement e("Window");
    ExchangeEditViews(e, false, v, mode, false);

    // Numbers are written with four decimals, so 2.34567 is stored as 2.3457, which is also what
    // is read back.
    const std::string text = Written(e);
    EXPECT_NE(text.find("viewPortOri=\"quad\""), std::string::npos) << text;
    EXPECT_NE(text.find("zoom=\"2.3457\""), std::string::npos) << text;
    EXPECT_NE(text.find("lookAt=\"1.5000, -2.0000, 30.2500\""), std::string::npos) << text;
    // Only perspective views carry their rotation.
    TKQXMLElement* views = e.FindChild("Views");
    ASSERT_TRUE(views);
    EXPECT_FALSE(views->FindChildByAttribute("View", "id", "0")->FindAttribute("rotationMatrix"));
    EXPECT_TRUE(views->FindChildByAttribute("View", "id", "5")->FindAttribute("rotationMatrix"));
    // One ViewPort child per viewport, shown or not.
    EXPECT_EQ(e.FindChild("ViewPorts")->ChildCount(), kViewPortCount);

    TEditViews w;
    TRenderMode read = TRenderMode::Full;
    ExchangeEditViews(e, true, w, read, false);
    EXPECT_EQ(read, TRenderMode::RecBoxed);
    EXPECT_EQ(w.Layout(), TViewLayout::Quad);
    EXPECT_EQ(w.PreviousLayout(), TViewLayout::Quad);
    EXPECT_EQ(w.CurrentViewPort(), v.CurrentViewPort());
    EXPECT_TRUE(w.SyncZoom());
    EXPECT_FALSE(w.ShowGrid());
    EXPECT_EQ(w.Arrangement(read), v.Arrangement(mode));
    EXPECT_DOUBLE_EQ(w.View(5).zoom, 2.3457);
    EXPECT_EQ(w.View(5).lookAt, (TVec3D{1.5, -2, 30.25}));
    EXPECT_EQ(w.View(0).lookAt, (TVec3D{4, 5, 6}));
    EXPECT_TRUE(MatrixSameWithin(w.View(5).trackBall.Rotation(), v.View(5).trackBall.Rotation(), 5));

    // A view that is no longer perspective drops its rotation.
    v.View(5).kind = TViewKind::Top;
    ExchangeEditViews(e, false, v, mode, false);
    EXPECT_FALSE(views->FindChildByAttribute("View", "id", "5")->FindAttribute("rotationMatrix"));
}

// The parsed markup becomes a child of e, hence the FindChild. Every bad value is skipped on its
// own while valid neighbours are still read.
TEST(EditViewsXml, BadValuesKeepTheCurrentSettings) {
    TKQXMLElement e("Window");
    ASSERT_EQ(e.Parse("<Window viewPortOri=\"quad\" renderMode=\"skeleton\" currentViewPort=\"2\">"
                      "<Views><View id=\"1\" kind=\"sideways\" zoom=\"0.2\" lookAt=\"1, 2\"/>"
                      "<View id=\"9\" kind=\"top\"/></Views>"
                      "<ViewPorts><ViewPort id=\"17\" viewPortOri=\"quad\" view=\"9\"/>"
                      "<ViewPort id=\"18\" viewPortOri=\"single\" view=\"5\"/>"
                      "<ViewPort id=\"19\" viewPortOri=\"quad\" view=\"4\"/></ViewPorts></Window>"),
              0);
    TKQXMLElement* w = e.FindChild("Window");
    ASSERT_TRUE(w);
    TEditViews v;
    TRenderMode mode = TRenderMode::Boxed;
    ExchangeEditViews(*w, true, v, mode, false);
    // The last argument allows skeleton; without it the mode stays Boxed.
    EXPECT_EQ(mode, TRenderMode::Boxed); // skeleton is not allowed here
    EXPECT_EQ(v.Layout(), TViewLayout::Quad);
    // 2 is not a quad viewport: the one showing the view that was current stays current.
    EXPECT_EQ(v.CurrentViewPort(), LayoutFirstViewPort(TViewLayout::Quad) + 3);
    // The unknown kind, zoom 0.2 and a lookAt with two parts are all rejected, leaving view 1 at
    // Left, zoom 1 and the origin.
    EXPECT_EQ(v.View(1).kind, TViewKind::Left);
    EXPECT_DOUBLE_EQ(v.View(1).zoom, 1);
    EXPECT_EQ(v.View(1).lookAt, (TVec3D{}));
    EXPECT_EQ(v.ViewPort(17).view, 0); // view 9 ignored
    EXPECT_EQ(v.ViewPort(18).view, 1); // its layout does not match
    EXPECT_EQ(v.ViewPort(19).view, 4);
    // The same element read with skeleton allowed.
    ExchangeEditViews(*w, true, v, mode, true);
    EXPECT_EQ(mode, TRenderMode::Skeleton);
}

// The defaults set Single showing view 3, and layout 3 showing 3, 0, 1.
TEST(ViewArrangementConfig, DefaultsAndTheStoredForm) {
    const TViewArrangement a;
    EXPECT_EQ(a.layout, TViewLayout::Single);
    EXPECT_EQ(a.viewPorts[0][0], 3);
    EXPECT_EQ(a.viewPorts[3][0], 3);
    EXPECT_EQ(a.viewPorts[3][1], 0);
    EXPECT_EQ(a.viewPorts[3][2], 1);
    EXPECT_EQ(a.views[1].kind, TViewKind::Left);

    TKQXMLElement e("PartEditing");
    TViewArrangement b;
    b.layout = TViewLayout::TripleRight;
    b.renderMode = TRenderMode::RecBoxed;
    b.views[2] = {TViewKind::Bottom, TMouseMode::Rotate};
    b.viewPorts[6] = {5, 4, 3, 2};
    // The configuration form uses def-prefixed attributes and one views list per layout.
    ExchangeViewArrangement(&e, false, b, false);
    const std::string text = Written(e);
    EXPECT_NE(text.find("defViewPortOri=\"tripleRight\""), std::string::npos) << text;
    EXPECT_NE(text.find("<View id=\"2\" defKind=\"bottom\" defMouseMode=\"rotate\"/>"), std::string::npos);
    EXPECT_NE(text.find("<ViewPort viewPortOri=\"tripleRight\" views=\"5, 4, 3, 2\"/>"), std::string::npos);
    TViewArrangement c;
    ExchangeViewArrangement(&e, true, c, false);
    EXPECT_EQ(c, b);

    // Fewer indexes replace only the first defaults; bad ones and excluded modes read as defaults.
    e.FindChild("ViewPorts")
        ->FindChildByAttribute("ViewPort", "viewPortOri", "quad")
        ->SetAttribute("views", "3, 7");
    e.SetAttribute("defRenderMode", "skeleton");
    TViewArrangement d;
    ExchangeViewArrangement(&e, true, d, false);
    EXPECT_EQ(d.viewPorts[7], (std::array<uint8_t, 4>{3, 1, 2, 3}));
    EXPECT_EQ(d.renderMode, TRenderMode::Full);
    ExchangeViewArrangement(&e, true, d, true);
    EXPECT_EQ(d.renderMode, TRenderMode::Skeleton);
}
