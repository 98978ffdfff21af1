// Scene assembly: which object holds which reference. The scenes arrive with the game.
