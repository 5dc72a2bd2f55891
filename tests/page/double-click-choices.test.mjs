// The second click of a double-click on a button of a screen that leads on reaches nothing.
import { CHOICE_SCREENS, doubleClicks } from './press-screens.mjs';

doubleClicks('double-clicks on the options and appearance screens', CHOICE_SCREENS);
