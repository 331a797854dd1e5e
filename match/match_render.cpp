// Drawing of the match: background, field, wall bands and goal marks.
#include "match/match_state.h"

void MatchState::RenderBackground() {
  // The texture's top-left 800 x 600 pixels, 1:1, as 20 x 20 tiles.
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 40; ++j) {
      // One sprite serves the whole background, so its texture window must be moved before each
      // draw. Tile i = 29, j = 39 shows texture pixels from (780, 580) at that same screen point.
      backgroundTile->SetTextureRect(20.0f * j, 20.0f * i, 20, 20, true);
      backgroundTile->Render(20.0f * j, 20.0f * i);
    }
  }
}

void MatchState::RenderField() {
  leftPaddle->Render();
  rightPaddle->Render();
  puck->Render();
  particles->Render();
  for (Artifact* artifact : artifacts) artifact->Render();
  // A value of 0 means no popup; FadeHitPopups returns it to 0 once the colour has faded out.
  if (leftPopupValue > 0) {
    popupFont->SetColor(leftPopupColor.GetHWColor());
    popupFont->printf(leftPopupX, leftPopupY, HGETEXT_CENTER, "%0i", leftPopupValue);
  }
  if (rightPopupValue > 0) {
    popupFont->SetColor(rightPopupColor.GetHWColor());
    popupFont->printf(rightPopupX, rightPopupY, HGETEXT_CENTER, "%0i", rightPopupValue);
  }
}

void MatchState::RenderWalls() {
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 40; ++j) {
      // Five rows of 10 pixels fill y 0 to 50 and 550 to 600, so the bands end exactly at the
      // paddles' rails.
      blockSprite->Render(20.0f * j, 10.0f * i);
      blockSprite->Render(20.0f * j, 550.0f + 10.0f * i);
    }
  }
  for (int i = 0; i < leftPlayer->GetGoals(); ++i) leftGoalMarker->Render(50.0f + 12.0f * i, 32);
  for (int i = 0; i < rightPlayer->GetGoals(); ++i) rightGoalMarker->Render(750.0f - 12.0f * i, 32);
}
