// The second click of a double-click on a button of the install's finish or failure screens reaches nothing.
import { INSTALL_END_SCREENS, doubleClicks } from './press-screens.mjs';

doubleClicks('double-clicks on the install finish and failure screens', INSTALL_END_SCREENS);
